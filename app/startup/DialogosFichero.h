#pragma once

#include <QObject>
#include <QTranslator>

class QApplication;

// The few texts of Qt's file dialogs that Qt's own Spanish translation lacks:
// the type names of folders, drives and links that the dialogs' file list
// shows. Installed after Qt's translation, it answers only these and leaves
// every other text to it.
class TTextosDialogosFichero : public QTranslator
{
    Q_OBJECT

public:
    using QTranslator::QTranslator;

    QString translate(const char* contexto, const char* texto, const char* desambiguacion = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

// Qt's file dialogs write dates and sizes in the system's conventions even
// where the system has none (C, POSIX), where the program uses its Spanish
// default: each file dialog shown then writes them in the program's.
class TFechasDialogosFichero : public QObject
{
    Q_OBJECT

public:
    // Watches the application's file dialogs when the system has no
    // conventions of its own; does nothing otherwise.
    static void Instalar(QApplication& aplicacion);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    using QObject::QObject;
};
