// Start-up of the viewer: graphics, serial line, waking and finding the instrument, the
// first screen; and the program's run from start-up to exit.
#include <cstdio>
#include <cstring>

#include "core/core.h"
#include "state/viewer_state.h"
#include "display/display.h"
#include "display/graphics.h"
#include "link/link.h"
#include "scope/scope.h"

bool SetupLinkAtStart = false;
bool SetupLinkAtRetry = false;

namespace {

constexpr uint16_t kUartBase = 0x3F8;
constexpr uint16_t kDetectionTries = 5;

void open_graphics() {
  int gdriver = DETECT;
  int gmode;
  initgraph(&gdriver, &gmode, "");
  int errorcode = graphresult();
  if (errorcode != grOk) {
    std::printf("Graphics error: %s\n", grapherrormsg(errorcode));
    std::fflush(stdout);
    pc_exit(1);
  }
}

// Shows what the instrument last sent. A failed reception leaves no terminating zero byte
// in RxBuf, so the text is taken only up to the buffer's end.
void show_last_reply() {
  char text[65];
  size_t n = strnlen(RxBuf, sizeof text - 1);
  std::memcpy(text, RxBuf, n);
  text[n] = '\0';
  disp_msg1(text);
}

// Waits for the instrument's "DCL" after the break: five tries, then the Retry/Abort prompt.
void detect_instrument() {
  uint16_t j = kDetectionTries;
  RxBuf[0] = 'X';
  for (;;) {
    uint16_t i = rcv_tds_dat_t();
    if (i == 0 && std::strstr(RxBuf, "DCL") != nullptr) return;
    if (--j != 0) continue;
    show_last_reply();
    disp_msg2c(" # can't found TDS_2024 !!!  ( 'R'etry / 'A'bort ) ", ErrColor);
    int key = getch();
    if (key == 0) getch();   // an extended key's scan code too: it is no stop key later
    if (key == 'a' || key == 'A') pc_exit(2);
    clear_screen();
    clr_msg0d();
    if (SetupLinkAtRetry) {
      SetupLinkAtRetry = false;
      if (init_TDS2024() != 0) com_set(ComBaseAdr, 6, 3, 0, 0);
    }
    out_rs232_break(ComBaseAdr);
    j = kDetectionTries;
  }
}

}  // namespace

void start_up() {
  open_graphics();
  clear_screen();
  clr_msg_all();
  ComBaseAdr = kUartBase;
  com_set(ComBaseAdr, 6, 3, 0, 0);   // 19200 baud, 8 data bits, no parity, 1 stop bit
  // A search that found nothing leaves the port at the last combination it tried; the
  // break and the detection run at the settings above.
  if (SetupLinkAtStart && init_TDS2024() != 0) com_set(ComBaseAdr, 6, 3, 0, 0);
  out_rs232_break(ComBaseAdr);
  detect_instrument();
  req_rs232_data_ribin();
  flush_com_rx(ComBaseAdr);
  init_scale();
  set_color(ColorMode);
  clear_screen();
  disp_main_scale(DispType);
  DispSwChDat = 0;
  disp_ttl_condition();
  DispSwChDat = 1;
  disp_program_ver();
  while (kbhit()) getch();
}

int tdsview_main() {
  start_up();
  command_loop();
  set_palette_std();
  closegraph();
  return 0;
}
