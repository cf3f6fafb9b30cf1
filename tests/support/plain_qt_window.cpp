// The notification's window written as a plain Qt Widgets program, with
// nothing of the program's own: what Qt alone costs, the benchmark's floor.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Brevanto Notify"));
    auto *message = new QLabel(QStringLiteral("Dit vester sluit zichzelf, er is geen actie nodig."));
    message->setWordWrap(true);
    auto *cancelButton = new QPushButton(QStringLiteral("Annuleren"));
    QObject::connect(cancelButton, &QPushButton::clicked, &application, &QApplication::quit);
    auto *content = new QVBoxLayout(&window);
    content->addWidget(message);
    content->addStretch();
    content->addWidget(cancelButton);
    window.resize(250, 290);
    window.setFocus();
    window.show();
    return application.exec();
}
