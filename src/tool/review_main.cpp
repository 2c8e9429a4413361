// kavenor-review: the review command of kavenor-tool as a program of its own,
// so that only it loads Qt Gui and the libraries that draw text. kavenor-tool
// becomes this program for "kavenor-tool review ...", its arguments as they
// were ("review" first).
#include "tool/commands.h"

int main(int argc, char **argv)
{
    return kavenor::tool::review_main(argc, argv);
}
