// The Kavenor desktop application.
#include "app/main_window/start_up.h"

int main(int argc, char **argv)
{
    return kavenor::run_application(argc, argv);
}
