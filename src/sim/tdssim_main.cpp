// tdssim: the simulated instrument on a pty or a serial device. Not yet built.
int main() { return 0; }
