// The Help command: three pages in a full-screen window, turned with Up and Down.
#pragma once
#include <cstdint>

namespace shell {

extern int16_t HelpPage;
extern int16_t HelpPageCount;
extern bool HelpDone;

void ShowHelp();
void HelpPager();

}  // namespace shell
