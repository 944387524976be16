#include <cstdio>
int main() { std::puts("usage: sorvane-cli"); return 2; }
