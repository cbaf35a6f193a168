// Latticor: optics design of particle accelerators.
#include <cstdio>

int main() {
    std::printf("Latticor 0.1.0\n");
    return 0;
}
