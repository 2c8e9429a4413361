// kavenor-tool: the command-line companion of Kavenor.
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    err << "usage: kavenor-tool <command> ...\n";
    return 2;
}
