// The Kavenor desktop application.
#include "app/app.h"

int main(int argc, char **argv)
{
    return kavenor::main(argc, argv);
}
