#pragma once

#include "prgform.h"

#include <QObject>
#include <QString>
#include <core/Error.h>
#include <functional>
#include <memory>
#include <stdexcept>

class ECopiaFichero : public core::Error
{
public:
    using core::Error::Error;
    QString Mensaje() const { return message(); }
};

// The source to copy is missing (the copier's OnNotExists text).
class EOrigenNoExiste : public ECopiaFichero
{
public:
    using ECopiaFichero::ECopiaFichero;
};

// The user declined to create the destination folder.
class EDirectorioNoExiste : public ECopiaFichero
{
public:
    using ECopiaFichero::ECopiaFichero;
};

// A copy that has taken its final name but is not recorded yet keeps its
// locked temporary as a second name of the same file. While this lives, the
// cleaning of other copies leaves both names alone; destroyed, it removes the
// temporary and the final name stays. When the program dies first, the next
// cleaning in that folder finds the final name by its dead twin.
class TEnlaceTemporal
{
public:
    TEnlaceTemporal(int fd, QByteArray ruta);
    ~TEnlaceTemporal();
    TEnlaceTemporal(const TEnlaceTemporal&) = delete;
    TEnlaceTemporal& operator=(const TEnlaceTemporal&) = delete;

    QString Ruta() const;
    // Left as it is when destroyed, locked until the process ends: for a copy
    // whose record may or may not have been committed.
    void Conservar() { conservar_ = true; }

private:
    int fd_;
    QByteArray ruta_;
    bool conservar_ = false;
};

enum TProgressKind
{
    pkFile,
    pkDirectory
};

// Copies one file in 8192-byte blocks while a small window shows the name and
// a percentage, keeping the rest of the program responsive. The copy is
// written under a hidden temporary name in the destination folder (held locked
// while it is written) and takes the destination name only when complete: a
// failed or cancelled copy leaves no partial file and never destroys the file
// that was there, and a killed one leaves at most its temporary, which the
// next copy into that folder removes. A source that is written to while it is
// copied (its size or modification time changes, or it grows past the size it
// had when opened) fails the copy.
class TCustomCopyFile : public QObject
{
    Q_OBJECT

public:
    explicit TCustomCopyFile(QObject* parent = nullptr);
    ~TCustomCopyFile() override;

    QString CopyFrom;
    QString CopyTo;
    QString Filter = QStringLiteral("*.*");
    bool Progress = true;
    QString OnNotExists;
    bool ShowFileNames = false;
    QString Caption;
    bool Movefile = false;
    bool TransferTimeDate = true;
    bool TransferFileAttributes = true;
    bool Recursive = true;
    bool SendEvents = true;
    TProgressKind ProgressKind = pkDirectory;

    std::function<void(TCustomCopyFile&)> OnStartOperation;
    std::function<void(TCustomCopyFile&)> OnFinishOperation;
    std::function<void(TCustomCopyFile&, int processed, bool& Cancel)> OnOperationProgress;
    std::function<void(TCustomCopyFile&, const QString& FileName)> OnEachFile;
    // Milliseconds of a steady clock; the progress window is repainted at most
    // 30 times a second by it. Tests set their own.
    std::function<qint64()> Reloj;
    // Asked before every block: true stops the copy as a cancel does (the
    // program is ending and nobody waits for the copy).
    std::function<bool()> Parar;

    // The copy of CopyNowToFreeName keeps its temporary as a second name until
    // TomarEnlaceTemporal()'s result is destroyed (when the file system has
    // hard links). Whoever sets it records the copy and then drops the link.
    bool ConservarTemporal = false;
    // Whether a record still names a file: a final name left by a copy that
    // died before its temporary was removed is removed only when this says
    // no. Without it such a name is kept.
    std::function<bool(const QString& ruta)> NombreRegistrado;
    // The moment to decide on such a final name: runs the decision while no
    // record that names it can still be committed, or returns false without
    // running it when that moment cannot be had now (the name and its
    // temporary are then kept for a later cleaning). Without it the decision
    // is taken at once.
    std::function<bool(const std::function<void()>& decidir)> TurnoRegistro;
    // A name no file holds that is taken all the same (a record names it,
    // its file lost): CopyNowToFreeName passes over it as over one a file
    // holds. Without it only the disk is asked.
    std::function<bool(const QString& ruta)> NombreTomado;
    // Who makes these copies (the database whose filings they are), written
    // into the temporaries' names: a cleaning removes only the temporaries
    // of its own mark or of none, and what those left. Letters and digits;
    // empty, the temporaries bear no mark.
    QString MarcaTemporal;
    // The temporary the last copy kept; null when it kept none.
    std::unique_ptr<TEnlaceTemporal> TomarEnlaceTemporal() { return std::move(enlace_); }

    int Processed() const { return processed_; }
    bool EnOperacion() const { return depth_ > 0; }
    // The last copy was stopped by the progress window or OnOperationProgress;
    // CopyNow itself ends a cancel without an error.
    bool Cancelado() const { return cancel_; }
    TProgForm* VentanaProgreso() const { return ventana_.get(); }

    void CopyNow();
    // Copies CopyFrom under the first name of candidato(primero),
    // candidato(primero + 1), ... that no file holds. The name is taken
    // atomically when the copy is complete, so two programs never share one,
    // and no file is ever replaced. CopyTo then names the copy; returns the
    // index taken, or 0 when the copy was cancelled or the source is missing
    // without an OnNotExists text (nothing is left then). candidato may throw
    // to refuse a name; the copy is then removed and the error goes on.
    int CopyNowToFreeName(const std::function<QString(int)>& candidato, int primero = 1);
    // True when the destination's folder exists or the user let it be created;
    // raises EDirectorioNoExiste when declined. CopyNow asks it too; callers
    // that must claim the destination name before the copy ask it first.
    bool ComprobarCarpetaDestino();
    void SetCaption(const QString& texto);
    virtual void CalcTotalSize(const QString& carpeta);
    virtual void BeginOperation();
    virtual void EndOperation();

    static qint64 SizeOfFile(const QString& ruta);
    qint64 SizeOfTree(const QString& carpeta);

    // How the copier's temporary files begin: hidden, one per copy under way.
    static const QString PrefijoTemporal;
    // Removes the temporaries in `carpeta` that no copy under way holds (those
    // of a copy that was killed), and the final name such a temporary still
    // shares its file with when `registrado` says no record names it; other
    // files are never touched. A temporary is a name of the exact form the
    // copier gives (the prefix, the maker's mark and a dash when it has one,
    // and 1 to 16 hexadecimal digits), and one that `registrado` says a record
    // names is kept with its file. Only the temporaries of `marca` and those
    // without a mark are this cleaning's: `registrado` cannot speak for
    // another maker's records, so its temporaries and their final names stay.
    // A temporary with a final name is decided on only inside `turno` (see
    // TurnoRegistro); refused, both names stay. `archivando`, the file about
    // to be filed, is never removed under any of its names here: it is told
    // by its device and inode, not by its name.
    static void
    LimpiarTemporales(const QString& carpeta,
                      const std::function<bool(const QString&)>& registrado = {},
                      const std::function<bool(const std::function<void()>&)>& turno = {},
                      const QString& archivando = {}, const QString& marca = {});

private:
    bool Preparar(bool reemplaza);
    int Ejecutar(const std::function<QString(int)>* candidato, int primero);
    int Copiar(const std::function<QString(int)>* candidato, int primero);
    void DoProgress(int valor, bool ultimo);
    bool TocaPintar(bool ultimo);
    void DoEachFile(const QString& nombre);
    qint64 Recorrer(const QString& raiz, const QString& relativa);

    int depth_ = 0;
    bool cancel_ = false;
    int processed_ = 0;
    qint64 total_ = 0;
    qint64 running_ = 0;
    qint64 pintado_ = -1; // when the window was last repainted; -1: not yet
    std::unique_ptr<TProgForm> ventana_;
    std::unique_ptr<TEnlaceTemporal> enlace_;
};

class TCopyFile : public TCustomCopyFile
{
    Q_OBJECT

public:
    using TCustomCopyFile::TCustomCopyFile;
};
