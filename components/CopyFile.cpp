#include "CopyFile.h"

#include "kvPreguntas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cmath>

namespace {

constexpr qint64 kBloque = 8192;

// Halves go to the even neighbour, as the classic Round did.
int porcentaje(qint64 hecho, qint64 base)
{
    if (base <= 0)
        return 0;
    return static_cast<int>(
        std::nearbyint(static_cast<double>(hecho) * 100.0 / static_cast<double>(base)));
}

// A DOS date-time keeps seconds in steps of two.
QDateTime resolucionDos(const QDateTime& t)
{
    const qint64 segundos = t.toSecsSinceEpoch();
    return QDateTime::fromSecsSinceEpoch(segundos - (segundos % 2));
}

} // namespace

TCustomCopyFile::TCustomCopyFile(QObject* parent) : QObject(parent) {}

TCustomCopyFile::~TCustomCopyFile()
{
    if (depth_ > 0) {
        depth_ = 1;
        EndOperation();
    }
}

void TCustomCopyFile::SetCaption(const QString& texto)
{
    Caption = texto;
    if (ventana_) {
        ventana_->setWindowTitle(texto);
        ventana_->repaint();
    }
}

bool TCustomCopyFile::ComprobarCarpetaDestino()
{
    const QString carpeta = QFileInfo(CopyTo).absolutePath() + QDir::separator();
    if (QFileInfo(carpeta).isDir())
        return true;
    if (PreguntasComponentes().PreguntarSiNo(QStringLiteral("El directorio de destino ") + carpeta +
                                             QStringLiteral(" no existe ...\r\r¿ Quiere crear el "
                                                            "directorio ?"))) {
        QDir().mkpath(carpeta);
        return true;
    }
    PreguntasComponentes().MostrarMensaje(QStringLiteral("Proceso Cancelado"));
    throw EDirectorioNoExiste(QString());
}

void TCustomCopyFile::CopyNow()
{
    const QFileInfo origen(CopyFrom);
    if (!origen.isFile() || CopyTo.isEmpty()) {
        if (!OnNotExists.isEmpty())
            throw EOrigenNoExiste(OnNotExists);
        return;
    }
    const QFileInfo destino(CopyTo);
    if (destino.exists() && destino.canonicalFilePath() == origen.canonicalFilePath())
        throw ECopiaFichero(
            QStringLiteral("No se puede copiar el fichero %1 sobre sí mismo.").arg(CopyFrom));
    ComprobarCarpetaDestino();

    if (ProgressKind == pkFile || total_ == 0)
        running_ = 0;
    BeginOperation();
    try {
        Copiar();
    } catch (...) {
        EndOperation();
        throw;
    }
    EndOperation();
}

void TCustomCopyFile::Copiar()
{
    const qint64 base = (ProgressKind == pkFile || total_ == 0) ? SizeOfFile(CopyFrom) : total_;
    DoEachFile(QFileInfo(CopyFrom).fileName());

    QFile origen(CopyFrom);
    if (!origen.open(QIODevice::ReadOnly))
        throw ECopiaFichero(QStringLiteral("No se puede abrir el fichero %1: %2")
                                .arg(CopyFrom, origen.errorString()));
    QSaveFile destino(CopyTo);
    destino.setDirectWriteFallback(false);
    if (!destino.open(QIODevice::WriteOnly))
        throw ECopiaFichero(QStringLiteral("No se puede crear el fichero %1: %2")
                                .arg(CopyTo, destino.errorString()));

    const qint64 tamano = origen.size();
    qint64 copiado = 0;
    QByteArray bloque;
    while (!cancel_ && copiado < tamano) {
        bloque = origen.read(qMin(kBloque, tamano - copiado));
        if (bloque.isEmpty() || destino.write(bloque) != bloque.size())
            throw ECopiaFichero(
                QStringLiteral("Error al copiar %1 en %2: %3")
                    .arg(CopyFrom, CopyTo,
                         bloque.isEmpty() ? origen.errorString() : destino.errorString()));
        copiado += bloque.size();
        running_ += bloque.size();
        processed_ = porcentaje(running_, base);
        DoProgress(processed_);
    }
    if (tamano == 0) {
        processed_ = porcentaje(running_, base);
        DoProgress(processed_);
    }
    if (cancel_) {
        destino.cancelWriting();
        return; // the source stays, and the file that was there too
    }
    if (!destino.commit())
        throw ECopiaFichero(QStringLiteral("Error al copiar %1 en %2: %3")
                                .arg(CopyFrom, CopyTo, destino.errorString()));
    origen.close();
    if (TransferTimeDate) {
        QFile copia(CopyTo);
        if (copia.open(QIODevice::ReadWrite))
            copia.setFileTime(resolucionDos(QFileInfo(CopyFrom).lastModified()),
                              QFileDevice::FileModificationTime);
    }
    if (TransferFileAttributes)
        QFile::setPermissions(CopyTo, QFile::permissions(CopyFrom));
    if (Movefile)
        QFile::remove(CopyFrom);
}

void TCustomCopyFile::DoProgress(int valor)
{
    if (ventana_) {
        ventana_->ProgressBar1->setValue(valor);
        ventana_->ProgressBar1->repaint();
        QCoreApplication::processEvents();
        cancel_ = ventana_ && ventana_->Cancelado();
    }
    if (SendEvents && OnOperationProgress)
        OnOperationProgress(*this, valor, cancel_);
}

void TCustomCopyFile::DoEachFile(const QString& nombre)
{
    if (ventana_) {
        ventana_->LFileName->setText(ShowFileNames ? nombre : QString());
        ventana_->LFileName->repaint();
        QCoreApplication::processEvents();
    }
    if (SendEvents && OnEachFile)
        OnEachFile(*this, nombre);
}

void TCustomCopyFile::BeginOperation()
{
    ++depth_;
    if (depth_ == 1) {
        cancel_ = false;
        if (Progress && !ventana_) {
            ventana_ = std::make_unique<TProgForm>();
            ventana_->setWindowTitle(Caption);
            ventana_->show();
        }
        if (SendEvents && OnStartOperation)
            OnStartOperation(*this);
    } else if (ventana_) {
        ventana_->setWindowTitle(Caption);
    }
}

void TCustomCopyFile::EndOperation()
{
    if (depth_ == 0)
        return;
    if (--depth_ > 0)
        return;
    total_ = 0;
    if (SendEvents && OnFinishOperation)
        OnFinishOperation(*this);
    ventana_.reset();
    if (auto* ventana = qobject_cast<QWidget*>(parent())) {
        ventana->window()->raise();
        ventana->window()->activateWindow();
    }
}

void TCustomCopyFile::CalcTotalSize(const QString& carpeta)
{
    if (ProgressKind != pkDirectory)
        return;
    running_ = 0;
    const bool progreso = Progress;
    const bool eventos = SendEvents;
    Progress = false;
    SendEvents = false;
    try {
        total_ = SizeOfTree(carpeta);
    } catch (...) {
        Progress = progreso;
        SendEvents = eventos;
        throw;
    }
    Progress = progreso;
    SendEvents = eventos;
}

qint64 TCustomCopyFile::SizeOfFile(const QString& ruta)
{
    const QFileInfo info(ruta);
    return info.isFile() ? info.size() : 0;
}

qint64 TCustomCopyFile::SizeOfTree(const QString& carpeta)
{
    BeginOperation();
    if (ventana_)
        ventana_->ProgressBar1->hide();
    qint64 suma = 0;
    try {
        QString raiz = carpeta;
        if (raiz.endsWith(QLatin1Char('/')) || raiz.endsWith(QLatin1Char('\\')))
            raiz.chop(1);
        suma = Recorrer(raiz, QString());
    } catch (...) {
        if (ventana_)
            ventana_->ProgressBar1->show();
        EndOperation();
        throw;
    }
    if (ventana_)
        ventana_->ProgressBar1->show();
    EndOperation();
    return suma;
}

qint64 TCustomCopyFile::Recorrer(const QString& raiz, const QString& relativa)
{
    const QDir carpeta(raiz + relativa);
    if (!carpeta.exists())
        return 0;
    qint64 suma = 0;
    const QFileInfoList entradas = carpeta.entryInfoList(
        {Filter == QLatin1String("*.*") ? QStringLiteral("*") : Filter},
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entrada : entradas) {
        DoEachFile(entrada.fileName());
        if (entrada.isDir()) {
            if (Recursive)
                suma += Recorrer(raiz, relativa + QDir::separator() + entrada.fileName());
        } else {
            suma += entrada.size();
        }
    }
    return suma;
}
