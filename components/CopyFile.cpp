#include "CopyFile.h"

#include "kvPreguntas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const QString TCustomCopyFile::PrefijoTemporal = QStringLiteral(".legajario-tmp-");

namespace {

constexpr qint64 kBloque = 8192;
// Written data starts for the disk every few MiB, so the flush before the
// rename waits for the tail only, not for the whole file.
constexpr qint64 kVolcarCada = qint64(8) << 20;
// Repainting after every block would cost more than the copy itself.
constexpr qint64 kPintarCadaMs = 1000 / 30 + 1;
// More names than this in a row taken means something else is wrong.
constexpr int kNombresOcupados = 100000;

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

QString errorSistema(int codigo)
{
    return QString::fromLocal8Bit(std::strerror(codigo));
}

bool mismoFichero(int fd, const QByteArray& ruta)
{
    struct stat abierto
    {
    }, nombrado{};
    return ::fstat(fd, &abierto) == 0 && ::lstat(ruta.constData(), &nombrado) == 0 &&
           abierto.st_dev == nombrado.st_dev && abierto.st_ino == nombrado.st_ino;
}

// The copy under way: a hidden file in the destination folder, locked for as
// long as it is written so that the cleaning of another copy leaves it alone.
// Until it takes its final name, destroying it removes it.
class Temporal
{
public:
    Temporal(const QString& carpeta, const QString& marca)
    {
        const QString comienzo = carpeta + QDir::separator() + TCustomCopyFile::PrefijoTemporal +
                                 (marca.isEmpty() ? QString() : marca + QLatin1Char('-'));
        for (int intento = 0; intento < 100; ++intento) {
            ruta_ = comienzo + QString::number(QRandomGenerator::global()->generate64(), 16);
            nombre_ = QFile::encodeName(ruta_);
            fd_ = ::open(nombre_.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ < 0) {
                if (errno == EEXIST)
                    continue;
                throw ECopiaFichero(QStringLiteral("No se puede crear el fichero %1: %2")
                                        .arg(ruta_, errorSistema(errno)));
            }
            // A cleaner may have taken it for a stale one before it was locked.
            if (::flock(fd_, LOCK_EX) == 0 && mismoFichero(fd_, nombre_))
                return;
            ::close(fd_);
            fd_ = -1;
        }
        throw ECopiaFichero(
            QStringLiteral("No se puede crear un fichero temporal en %1").arg(carpeta));
    }
    ~Temporal()
    {
        if (!nombre_.isEmpty())
            ::unlink(nombre_.constData());
        if (fd_ >= 0)
            ::close(fd_);
    }
    Temporal(const Temporal&) = delete;
    Temporal& operator=(const Temporal&) = delete;

    const QString& Ruta() const { return ruta_; }

    bool Escribir(const char* datos, qint64 tamano)
    {
        while (tamano > 0) {
            const ssize_t hecho = ::write(fd_, datos, static_cast<size_t>(tamano));
            if (hecho < 0 && errno == EINTR)
                continue;
            if (hecho <= 0) {
                error_ = hecho < 0 ? errno : ENOSPC;
                return false;
            }
            datos += hecho;
            tamano -= hecho;
        }
        return true;
    }
    void FijarFechaEscritura(const QDateTime& fecha)
    {
        const timespec tiempos[2] = {{0, UTIME_NOW}, {fecha.toSecsSinceEpoch(), 0}};
        ::futimens(fd_, tiempos);
    }
    void FijarPermisos(const QString& origen)
    {
        struct stat info
        {
        };
        if (::stat(QFile::encodeName(origen).constData(), &info) == 0)
            ::fchmod(fd_, info.st_mode & 07777);
    }
    // The copy's blocks taken in one go: otherwise each write-out finds them
    // one by one, in the copying thread. Where it cannot be done (a full disk,
    // a file system without it) the copy goes on and its writes tell.
    void Reservar(qint64 tamano)
    {
        if (tamano > 0)
            ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, tamano);
    }
    // Starts writing [desde, desde + tamano) to disk without waiting for it.
    void EmpezarVolcado(qint64 desde, qint64 tamano)
    {
        ::sync_file_range(fd_, desde, tamano, SYNC_FILE_RANGE_WRITE);
    }
    // On disk before it takes a name that a record may keep.
    bool Sincronizar()
    {
        if (::fdatasync(fd_) == 0)
            return true;
        error_ = errno;
        return false;
    }
    int Error() const { return error_; }

    // Takes `destino`, replacing what was there.
    void Reemplazar(const QString& destino)
    {
        if (::rename(nombre_.constData(), QFile::encodeName(destino).constData()) != 0)
            throw ECopiaFichero(QStringLiteral("No se puede crear el fichero %1: %2")
                                    .arg(destino, errorSistema(errno)));
        nombre_.clear();
    }
    // Takes `destino` only when no file holds it; false when one does. With
    // `conservar` the temporary stays as a second name, for Conservar().
    bool Enlazar(const QString& destino, bool conservar)
    {
        const QByteArray final = QFile::encodeName(destino);
        if (::link(nombre_.constData(), final.constData()) != 0) {
            if (errno == EEXIST)
                return false;
            // Without hard links, a rename that refuses to replace.
            if (errno != EPERM && errno != EOPNOTSUPP && errno != EXDEV && errno != EMLINK &&
                errno != ENOSYS)
                throw ECopiaFichero(QStringLiteral("No se puede crear el fichero %1: %2")
                                        .arg(destino, errorSistema(errno)));
            if (::renameat2(AT_FDCWD, nombre_.constData(), AT_FDCWD, final.constData(),
                            RENAME_NOREPLACE) != 0) {
                if (errno == EEXIST)
                    return false;
                throw ECopiaFichero(QStringLiteral("No se puede crear el fichero %1: %2")
                                        .arg(destino, errorSistema(errno)));
            }
        } else if (conservar) {
            enlazado_ = true;
            return true;
        } else {
            ::unlink(nombre_.constData());
        }
        nombre_.clear();
        return true;
    }
    // The temporary kept as a second name, locked, for its new owner; null
    // when the final name was taken without a second one.
    std::unique_ptr<TEnlaceTemporal> Conservar()
    {
        if (!enlazado_)
            return nullptr;
        auto enlace = std::make_unique<TEnlaceTemporal>(fd_, nombre_);
        fd_ = -1;
        nombre_.clear();
        enlazado_ = false;
        return enlace;
    }

private:
    QString ruta_;
    QByteArray nombre_; // empty once the copy has its final name
    int fd_ = -1;
    int error_ = 0;
    bool enlazado_ = false; // the final name taken, the temporary kept
};

bool esCifraHexadecimal(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
}

bool esLetraODigito(QChar c)
{
    return c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// Only the names the copier gives its temporaries: the prefix, the maker's
// mark and a dash when it has one, and 1 to 16 lower-case hexadecimal
// digits, nothing after them. A filed name always has an extension, so a
// document that happens to begin with the prefix is not one of them. The
// mark of a temporary, empty for one without a mark; nothing for any other
// name.
std::optional<QString> marcaDeTemporal(const QString& nombre)
{
    const QString& prefijo = TCustomCopyFile::PrefijoTemporal;
    if (!nombre.startsWith(prefijo))
        return std::nullopt;
    const QStringView resto = QStringView(nombre).mid(prefijo.size());
    const qsizetype guion = resto.lastIndexOf(QLatin1Char('-'));
    const QStringView cifras = resto.mid(guion + 1);
    if (cifras.isEmpty() || cifras.size() > 16 ||
        !std::all_of(cifras.begin(), cifras.end(), esCifraHexadecimal))
        return std::nullopt;
    const QStringView marca = resto.left(qMax<qsizetype>(guion, 0));
    if (guion == 0 || !std::all_of(marca.begin(), marca.end(), esLetraODigito))
        return std::nullopt;
    return marca.toString();
}

// The other name of a dead temporary's file in its folder; empty when none.
QByteArray gemeloDe(const QDir& dir, const QString& temporal, const struct stat& info)
{
    const QStringList nombres = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& nombre : nombres) {
        if (nombre == temporal)
            continue;
        const QByteArray ruta = QFile::encodeName(dir.filePath(nombre));
        struct stat otro
        {
        };
        if (::lstat(ruta.constData(), &otro) == 0 && otro.st_dev == info.st_dev &&
            otro.st_ino == info.st_ino)
            return ruta;
    }
    return {};
}

// The file being copied, read straight into the copier's block: no buffer of
// its own between the disk and the block, which would copy every byte twice.
class Origen
{
public:
    explicit Origen(const QString& ruta)
    {
        fd_ = ::open(QFile::encodeName(ruta).constData(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0)
            throw ECopiaFichero(QStringLiteral("No se puede abrir el fichero %1: %2")
                                    .arg(ruta, errorSistema(errno)));
        if (::fstat(fd_, &abierto_) == 0)
            tamano_ = abierto_.st_size;
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    }
    ~Origen() { Cerrar(); }
    Origen(const Origen&) = delete;
    Origen& operator=(const Origen&) = delete;

    qint64 Tamano() const { return tamano_; }
    const struct stat& Identidad() const { return abierto_; }
    // Written to since it was opened: longer, shorter or with another
    // modification time. A file that cannot be asked counts as changed.
    bool Cambiado() const
    {
        struct stat ahora
        {
        };
        return ::fstat(fd_, &ahora) != 0 || ahora.st_size != abierto_.st_size ||
               ahora.st_mtim.tv_sec != abierto_.st_mtim.tv_sec ||
               ahora.st_mtim.tv_nsec != abierto_.st_mtim.tv_nsec;
    }
    // A full block unless the file ends first; 0 at its end, -1 on an error.
    qint64 Leer(char* datos, qint64 tamano)
    {
        qint64 hecho = 0;
        while (hecho < tamano) {
            const ssize_t n = ::read(fd_, datos + hecho, static_cast<size_t>(tamano - hecho));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            hecho += n;
        }
        return hecho;
    }
    void Cerrar()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    qint64 tamano_ = 0;
    struct stat abierto_
    {
    };
};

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

TEnlaceTemporal::TEnlaceTemporal(int fd, QByteArray ruta) : fd_(fd), ruta_(std::move(ruta)) {}

TEnlaceTemporal::~TEnlaceTemporal()
{
    if (conservar_)
        return;
    ::unlink(ruta_.constData());
    if (fd_ >= 0)
        ::close(fd_);
}

QString TEnlaceTemporal::Ruta() const
{
    return QFile::decodeName(ruta_);
}

namespace {

bool mismaIdentidad(const struct stat& a, const struct stat* b)
{
    return b && a.st_dev == b->st_dev && a.st_ino == b->st_ino;
}

// `archivando`: the file being filed, whatever names it has here; null: none.
// `marca`: the maker whose temporaries these are, besides those without one.
void limpiarTemporales(const QString& carpeta,
                       const std::function<bool(const QString&)>& registrado,
                       const std::function<bool(const std::function<void()>&)>& turno,
                       const struct stat* archivando, const QString& marca)
{
    const QDir dir(carpeta);
    const QStringList nombres = dir.entryList({TCustomCopyFile::PrefijoTemporal + QLatin1Char('*')},
                                              QDir::Files | QDir::Hidden);
    // Dead temporaries that share their file with a final name, their locks
    // held until the decision on them is taken.
    struct Muerto
    {
        QString nombre;
        QByteArray ruta;
        struct stat info;
        int fd;
    };
    std::vector<Muerto> conGemelo;
    auto cerrar = qScopeGuard([&] {
        for (const Muerto& m : conGemelo)
            ::close(m.fd);
    });
    for (const QString& nombre : nombres) {
        // Another maker's: nothing here can tell whether its records name it.
        const std::optional<QString> de = marcaDeTemporal(nombre);
        if (!de || !(de->isEmpty() || *de == marca))
            continue;
        const QByteArray ruta = QFile::encodeName(dir.filePath(nombre));
        const int fd = ::open(ruta.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // A copy under way holds its lock; only a dead one's can be taken.
        struct stat info
        {
        };
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !mismoFichero(fd, ruta) ||
            ::fstat(fd, &info) != 0 || mismaIdentidad(info, archivando)) {
            ::close(fd);
            continue;
        }
        if (info.st_nlink > 1 && registrado) {
            conGemelo.push_back({nombre, ruta, info, fd});
            continue;
        }
        if (!(registrado && registrado(QFile::decodeName(ruta))))
            ::unlink(ruta.constData());
        ::close(fd);
    }
    if (conGemelo.empty())
        return;
    // Died after taking its final name and before its record was written or
    // its temporary removed: a name nobody records goes.
    auto decidir = [&] {
        for (const Muerto& m : conGemelo) {
            if (registrado(QFile::decodeName(m.ruta)))
                continue;
            const QByteArray gemelo = gemeloDe(dir, m.nombre, m.info);
            if (!gemelo.isEmpty() && !registrado(QFile::decodeName(gemelo)))
                ::unlink(gemelo.constData());
            ::unlink(m.ruta.constData());
        }
    };
    if (turno)
        turno(decidir);
    else
        decidir();
}

} // namespace

void TCustomCopyFile::LimpiarTemporales(
    const QString& carpeta, const std::function<bool(const QString&)>& registrado,
    const std::function<bool(const std::function<void()>&)>& turno, const QString& archivando,
    const QString& marca)
{
    // By its identity: a name of it here may be a link or a second name.
    struct stat info
    {
    };
    const bool conocido =
        !archivando.isEmpty() && ::stat(QFile::encodeName(archivando).constData(), &info) == 0;
    limpiarTemporales(carpeta, registrado, turno, conocido ? &info : nullptr, marca);
}

bool TCustomCopyFile::Preparar(bool reemplaza)
{
    const QFileInfo origen(CopyFrom);
    if (!origen.isFile() || CopyTo.isEmpty()) {
        if (!OnNotExists.isEmpty())
            throw EOrigenNoExiste(OnNotExists);
        return false;
    }
    const QFileInfo destino(CopyTo);
    if (reemplaza && destino.exists() && destino.canonicalFilePath() == origen.canonicalFilePath())
        throw ECopiaFichero(
            QStringLiteral("No se puede copiar el fichero %1 sobre sí mismo.").arg(CopyFrom));
    ComprobarCarpetaDestino();
    return true;
}

void TCustomCopyFile::CopyNow()
{
    if (Preparar(true))
        Ejecutar(nullptr, 0);
}

int TCustomCopyFile::CopyNowToFreeName(const std::function<QString(int)>& candidato, int primero)
{
    enlace_.reset();
    CopyTo = candidato(primero);
    return Preparar(false) ? Ejecutar(&candidato, primero) : 0;
}

int TCustomCopyFile::Ejecutar(const std::function<QString(int)>* candidato, int primero)
{
    if (ProgressKind == pkFile || total_ == 0)
        running_ = 0;
    BeginOperation();
    int tomado = 0;
    try {
        tomado = Copiar(candidato, primero);
    } catch (...) {
        EndOperation();
        throw;
    }
    EndOperation();
    return tomado;
}

int TCustomCopyFile::Copiar(const std::function<QString(int)>* candidato, int primero)
{
    const qint64 base = (ProgressKind == pkFile || total_ == 0) ? SizeOfFile(CopyFrom) : total_;
    DoEachFile(QFileInfo(CopyFrom).fileName());
    pintado_ = -1;
    // A cancel stops every later file of the same operation, even an empty one.
    if (cancel_)
        return 0;

    Origen origen(CopyFrom);
    const QString carpeta = QFileInfo(CopyTo).absolutePath();
    limpiarTemporales(carpeta, NombreRegistrado, TurnoRegistro, &origen.Identidad(), MarcaTemporal);
    Temporal destino(carpeta, MarcaTemporal);
    auto fallo = [&](const QString& causa) {
        return ECopiaFichero(
            QStringLiteral("Error al copiar %1 en %2: %3").arg(CopyFrom, CopyTo, causa));
    };
    const QString cambiado = QStringLiteral("el fichero ha cambiado durante la copia");

    const qint64 tamano = origen.Tamano();
    destino.Reservar(tamano);
    qint64 copiado = 0;
    qint64 volcado = 0;
    char bloque[kBloque];
    while (!cancel_ && copiado < tamano) {
        if (Parar && Parar()) {
            cancel_ = true;
            break;
        }
        const qint64 leido = origen.Leer(bloque, qMin(kBloque, tamano - copiado));
        if (leido <= 0)
            throw fallo(leido < 0 ? errorSistema(errno) : cambiado);
        if (!destino.Escribir(bloque, leido))
            throw fallo(errorSistema(destino.Error()));
        copiado += leido;
        if (copiado - volcado >= kVolcarCada) {
            destino.EmpezarVolcado(volcado, copiado - volcado);
            volcado = copiado;
        }
        running_ += leido;
        processed_ = porcentaje(running_, base);
        DoProgress(processed_, copiado == tamano);
    }
    if (tamano == 0) {
        processed_ = porcentaje(running_, base);
        DoProgress(processed_, true);
    }
    if (!cancel_ && Parar && Parar())
        cancel_ = true;
    if (cancel_)
        return 0; // the source stays, and the file that was there too
    // A source written to while it was copied (still growing, say) would be
    // filed cut or mixed: it is refused, and nothing of the copy is kept.
    const qint64 mas = origen.Leer(bloque, 1);
    if (mas != 0)
        throw fallo(mas < 0 ? errorSistema(errno) : cambiado);
    if (TransferTimeDate)
        destino.FijarFechaEscritura(resolucionDos(QFileInfo(CopyFrom).lastModified()));
    if (TransferFileAttributes)
        destino.FijarPermisos(CopyFrom);
    if (!destino.Sincronizar())
        throw fallo(errorSistema(destino.Error()));
    if (origen.Cambiado())
        throw fallo(cambiado);
    origen.Cerrar();

    int tomado = 1;
    if (!candidato) {
        destino.Reemplazar(CopyTo);
    } else {
        for (tomado = primero;; ++tomado) {
            if (tomado - primero > kNombresOcupados)
                throw ECopiaFichero(
                    QStringLiteral("No queda ningún nombre libre para el fichero %1").arg(CopyTo));
            const QString nombre = tomado == primero ? CopyTo : (*candidato)(tomado);
            if (NombreTomado && NombreTomado(nombre))
                continue;
            if (destino.Enlazar(nombre, ConservarTemporal)) {
                CopyTo = nombre;
                break;
            }
        }
        enlace_ = destino.Conservar();
    }
    if (Movefile)
        QFile::remove(CopyFrom);
    return tomado;
}

// The first and the last block of a file are always shown; between them, at
// most 30 a second. A close of the window is seen at the next repaint.
bool TCustomCopyFile::TocaPintar(bool ultimo)
{
    const qint64 ahora = Reloj ? Reloj()
                               : std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count();
    if (!ultimo && pintado_ >= 0 && ahora - pintado_ < kPintarCadaMs)
        return false;
    pintado_ = ahora;
    return true;
}

void TCustomCopyFile::DoProgress(int valor, bool ultimo)
{
    if (ventana_ && TocaPintar(ultimo)) {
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
