/* The least a console program does: write a line and end. */
#include <stdio.h>

int main(void) { return puts("minimal_line") < 0; }
