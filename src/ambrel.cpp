#include "ambrel.h"

int main() { return 0; }
