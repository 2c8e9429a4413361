// The Kavenor desktop application.
#include "app/main_window/app.h"

int main(int argc, char **argv)
{
    return kavenor::main(argc, argv);
}
