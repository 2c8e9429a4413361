// The main window object: owns the regimen draft and offers every command.
#pragma once

#include <QMainWindow>

namespace kavenor {

class App : public QMainWindow
{
    Q_OBJECT
public:
    explicit App(QWidget *parent = nullptr);
};

// Start-up sequence; returns when the event loop has ended.
int main(int argc, char **argv);

} // namespace kavenor
