// A bare Qt Widgets window of the main window's size and title, started the same way as the
// program: the yardstick of scripts/startup-time.sh. Not installed.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Bare window"));
    window.setFixedSize(1080, 630);
    window.show();
    return app.exec();
}
