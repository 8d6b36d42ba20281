// tdsview's entry point. Not yet built.
int main() { return 0; }
