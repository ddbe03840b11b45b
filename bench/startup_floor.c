/* The floor of start-up times: a static program that writes the menu's
   words once, as korvel's first paint does, and ends. */
#include <unistd.h>

int main(void) {
  static const char words[] = " ONE \n TWO \n THREE \n";
  return write(STDOUT_FILENO, words, sizeof words - 1) < 0;
}
