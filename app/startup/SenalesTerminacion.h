#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

class QSocketNotifier;

// SIGTERM, SIGINT and SIGHUP end the program from its event loop, so that a
// caller can stop a run that went wrong and nothing is left half done: the
// handler only writes the signal into a pipe, and the loop reads it. A second
// signal ends the process from the handler itself (a fixed message and
// _Exit), even while a call waits on a frozen server; an unattended filing
// then ends with the status of how far its commit got (DesenlaceAlta.h).
//
// The client library puts handlers of its own in at its first attachment
// (they shut the engine down and let the process run on): Reinstalar() after
// the databases are opened puts ours back.
class TSenalesTerminacion : public QObject
{
    Q_OBJECT

public:
    // First thing in main, before any other thread exists. A signal that
    // arrives before the event loop runs waits in the pipe. SIGXFSZ is
    // ignored, so that a write past a file-size limit fails with its error.
    static void Instalar();
    // Ours again where another handler took the place; nothing when Instalar()
    // has not run (a test process).
    static void Reinstalar();

    // The first signal received, 0 when none: read by work that runs outside
    // the event loop and must stop at once (an unattended filing's copy).
    static int SenalPendiente();
    // A signal that came once an unattended filing was committed is named
    // once: by the handler when it came after the commit's answer, else by
    // main. True when the caller is the one to name it.
    static bool NombrarSenalTrasArchivar();

    // Reads the pipe; needs the application object.
    explicit TSenalesTerminacion(QObject* parent = nullptr);
    ~TSenalesTerminacion() override;

    // Takes a signal still in the pipe, for a caller outside the event loop.
    void Comprobar() { LeerTuberia(); }
    // The signal that asked the end, 0 when none did. Nothing is written
    // for it here: whoever ends the program says how it weighed on the end.
    int Senal() const { return senal_; }
    int CodigoSalida() const { return 128 + senal_; }
    // Set while the main event loop runs: only there can the end leave
    // every loop at once; elsewhere it waits until the nested ones are left.
    void EnBuclePrincipal(bool enBucle) { enBuclePrincipal_ = enBucle; }

private:
    void LeerTuberia();
    void Atender(int senal);
    void IntentarTerminar();
    static void CerrarVentanaModal();
    [[noreturn]] static void TerminarYa(int senal);

    std::unique_ptr<QSocketNotifier> notificador_;
    QTimer espera_;
    int senal_ = 0;
    bool enBuclePrincipal_ = false;
};
