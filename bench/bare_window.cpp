// The baseline of the start-up comparison (startup.sh): a bare Qt window of the main window's size with
// 22 plain labels, as many as the main window has controls, started and shown as the program is.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare22"));
    window.resize(635, 253); // the main window's size at 96 px/in (794 x 316 layout pixels)
    for (int i = 0; i < 22; ++i) {
        auto* label = new QLabel(QStringLiteral("Label %1").arg(i + 1), &window);
        label->setGeometry(8 + (i % 4) * 150, 8 + (i / 4) * 40, 140, 24);
    }
    window.show();
    return app.exec();
}
