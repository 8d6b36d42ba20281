// tdsview's entry point: the command line taken apart, then the viewer it asks for run.
#include <cstdio>
#include <cstdlib>

#include "host/options.h"
#include "host/viewer.h"
#include "line/port_list.h"

int main(int argc, char** argv) {
  host::ParsedCommandLine cl = host::parse_options(argc, argv, std::getenv("TDSVIEW_PORT"));
  if (!cl.run) {
    std::fputs(cl.out.c_str(), stdout);
    std::fputs(cl.err.c_str(), stderr);
    return cl.exit_code;
  }
  host::Viewer::Seams seams = host::Viewer::from_environment();
  if (cl.options.list_ports) {
    serial::PortScan scan;
    scan.root = seams.device_root;
    std::fputs(serial::port_list_text(serial::list_ports(scan)).c_str(), stdout);
    return 0;
  }
  host::Viewer viewer(cl.options, std::move(seams));
  if (viewer.failed()) return *viewer.failed();
  return viewer.run();
}
