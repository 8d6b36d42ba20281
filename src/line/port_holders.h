// Who else holds a serial device. A program that sets TIOCEXCL on a tty keeps others out,
// but not root: as root the open succeeds and both programs then take each other's bytes.
// The flag alone does not tell (a pty keeps it after its holder closed it, while its master
// is open), so the processes that have the device open are looked for as well.
#pragma once

#include <string>

namespace serial {

// For the open tty `fd`: empty when nobody else holds it exclusively; otherwise who does,
// as "tdssim (pid 1234)", or "another program" when it cannot be told.
std::string exclusive_holder(int fd);

}  // namespace serial
