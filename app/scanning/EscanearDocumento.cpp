/*
 * A dialog that scans one page through SANE and writes it to the program's "Temp\Fichero" file
 * with the extension the user picks. The SANE session is created with the dialog; its error text
 * is kept and shown only when a scan is asked for and no device is listed. Escanear checks the
 * name and the device, opens the device (kept across attempts), then either shows the options
 * dialog, whose acceptance starts the acquisition, or starts it at once. The acquisition reports
 * through acquired or failed: an image is previewed, written in the chosen format and the dialog
 * accepted with adquirido_ set; a failure re-enables the controls and is reported. While a page is
 * read the controls are disabled by PonerOcupado.
 */
#include "EscanearDocumento.h"

#include "OpcionesEscaner.h"
#include "messages/Excepciones.h"
#include "messages/Guardia.h"
#include "messages/Mensajes.h"
#include "messages/TratamientoErrores.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <files/ProgramFolder.h>
#include <files/SaveFile.h>
#include <kvDBEdit.h>
#include <pdf/Jpeg.h>
#include <pdf/OnePagePdf.h>
#include <scan/Acquisition.h>
#include <scan/Device.h>
#include <scan/Error.h>
#include <scan/Session.h>

namespace {

// The list's order is the format index used throughout: 0 pdf, 1 bmp, 2 jpg, 3 tif, matching
// GrabarImagen's cases.
const QStringList& Extensiones()
{
    static const QStringList extensiones{QStringLiteral(".pdf"), QStringLiteral(".bmp"),
                                         QStringLiteral(".jpg"), QStringLiteral(".tif")};
    return extensiones;
}

// The page a scan gives fits a fixed page of this size or makes it grow.
const QSize PaginaPdf(3500, 3500);

// The label has no parent until a layout takes it; bold only when asked for.
QLabel* Etiqueta(const QString& texto, bool negrita = false)
{
    auto* etiqueta = new QLabel(texto);
    QFont fuente = etiqueta->font();
    fuente.setBold(negrita);
    etiqueta->setFont(fuente);
    return etiqueta;
}

// The scratch file goes before the new one is written, so that a failed write
// leaves no earlier scan behind to be filed in its place.
void PrepararFichero(const QString& ruta)
{
    // The temp folder is made sure of before anything is removed or written there.
    if (!files::ProgramFolder::ensureTempFolder())
        throw ELegajario(files::writeFailure(ruta, QStringLiteral("no se puede crear la carpeta")));
    QFile anterior(ruta);
    // A missing file is not an error; only an existing one that cannot be removed is.
    if (QFileInfo(ruta).isFile() && !anterior.remove())
        throw ELegajario(files::writeFailure(ruta, anterior.errorString()));
}

// BMP has no 16-bit gray and no 48-bit colour: those go down to 8 bits per
// sample; every other scan is written at the depth it was delivered in.
QImage ParaBmp(const QImage& imagen)
{
    // E.g. a 16-bit gray scan becomes 8-bit gray, and a 64-bit RGBX one becomes 24-bit RGB.
    switch (imagen.format()) {
    case QImage::Format_Grayscale16:
        return imagen.convertToFormat(QImage::Format_Grayscale8);
    case QImage::Format_RGBX64:
        return imagen.convertToFormat(QImage::Format_RGB888);
    default:
        return imagen;
    }
}

void GrabarConQt(const QString& ruta, const QImage& imagen, const QByteArray& formato)
{
    // Encodes into memory first, so an encoding failure throws before any file is touched; only
    // complete bytes reach files::saveFile.
    QByteArray bytes;
    QBuffer memoria(&bytes);
    memoria.open(QIODevice::WriteOnly);
    QImageWriter escritor(&memoria, formato);
    if (!escritor.write(imagen))
        throw ELegajario(files::writeFailure(ruta, escritor.errorString()));
    files::saveFile(ruta, bytes);
}

} // namespace

TFormEscanearDocumento::TFormEscanearDocumento(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormEscanearDocumento"));
    setWindowTitle(QStringLiteral("  Escanear Documento"));
    setFixedSize(596, 417);
    CrearControles();
    // A session that cannot start does not stop the dialog: the device list stays empty and the
    // kept text explains why at scan time.
    try {
        sesion_ = std::make_unique<scan::Session>();
    } catch (const scan::Error& e) {
        errorSane_ = e.message(); // reported when the user asks for a scan
    }
    CargarDispositivos();
}

TFormEscanearDocumento::~TFormEscanearDocumento()
{
    // The options dialog and the worker use the device; SANE goes last.
    delete opciones_.data();
    adquisicion_.reset();
    dispositivo_.reset();
    sesion_.reset();
}

QWidget* TFormEscanearDocumento::CrearBandaTitulo()
{
    auto* banda = new QLabel(QStringLiteral("Escanear Documento"));
    banda->setObjectName(QStringLiteral("lblTitulo"));
    banda->setAutoFillBackground(true);
    QPalette colores = banda->palette();
    colores.setColor(QPalette::Window, QColor(0, 51, 102));
    colores.setColor(QPalette::WindowText, Qt::white);
    banda->setPalette(colores);
    QFont fuente = banda->font();
    fuente.setBold(true);
    fuente.setPointSizeF(fuente.pointSizeF() * 1.4);
    banda->setFont(fuente);
    banda->setContentsMargins(14, 0, 0, 0);
    banda->setFixedHeight(44);
    return banda;
}

void TFormEscanearDocumento::CrearControles()
{
    kvDBEditNombre = new TkvDBEdit;
    kvDBEditNombre->setObjectName(QStringLiteral("kvDBEditNombre"));
    kvDBEditDescripcion = new TkvDBEdit;
    kvDBEditDescripcion->setObjectName(QStringLiteral("kvDBEditDescripcion"));
    cboSelect = new QComboBox;
    cboSelect->setObjectName(QStringLiteral("cboSelect"));
    cboFileExt = new QComboBox;
    cboFileExt->setObjectName(QStringLiteral("cboFileExt"));
    cboFileExt->addItems(Extensiones());
    // PDF, index 0, is chosen by default.
    cboFileExt->setCurrentIndex(0);
    cboFileExt->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    chkEscaneoPrevio = new QCheckBox(QStringLiteral("  Escanear Configuración Previa"));
    chkEscaneoPrevio->setObjectName(QStringLiteral("chkEscaneoPrevio"));
    // Checked by default, so the options dialog is shown before each scan unless the user clears
    // it.
    chkEscaneoPrevio->setChecked(true);
    btnAcquire = new QPushButton(QStringLiteral("Escanear Documento"));
    btnAcquire->setObjectName(QStringLiteral("btnAcquire"));
    btnAcquire->setMinimumHeight(34);
    Image2 = new QLabel;
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(150, 200);
    Image2->setFrameShape(QFrame::StyledPanel);
    Image2->setAlignment(Qt::AlignCenter);

    auto* formulario = new QFormLayout;
    formulario->setVerticalSpacing(12);
    QLabel* etiquetaNombre = Etiqueta(QStringLiteral("Nombre del documento"), true);
    QLabel* etiquetaTitulo = Etiqueta(QStringLiteral("Título del documento"));
    formulario->addRow(etiquetaNombre, kvDBEditNombre);
    formulario->addRow(etiquetaTitulo, kvDBEditDescripcion);
    kvDBEditNombre->setEtiqueta1(etiquetaNombre);
    kvDBEditNombre->setEtiqueta(true);
    kvDBEditDescripcion->setEtiqueta1(etiquetaTitulo);
    kvDBEditDescripcion->setEtiqueta(true);
    formulario->addRow(Etiqueta(QStringLiteral("Seleccionar Dispositivo")), cboSelect);
    auto* formato = new QHBoxLayout;
    formato->addWidget(cboFileExt);
    formato->addStretch();
    formulario->addRow(Etiqueta(QStringLiteral("Formato Fichero")), formato);
    formulario->addRow(QString(), chkEscaneoPrevio);

    auto* cuerpo = new QHBoxLayout;
    cuerpo->setContentsMargins(16, 16, 16, 0);
    cuerpo->setSpacing(16);
    cuerpo->addLayout(formulario, 1);
    cuerpo->addWidget(Image2, 0, Qt::AlignTop);

    auto* pie = new QHBoxLayout;
    pie->setContentsMargins(16, 0, 16, 16);
    pie->addStretch();
    pie->addWidget(btnAcquire);

    auto* ventana = new QVBoxLayout(this);
    ventana->setContentsMargins(0, 0, 0, 0);
    ventana->addWidget(CrearBandaTitulo());
    ventana->addLayout(cuerpo);
    ventana->addStretch();
    ventana->addLayout(pie);

    ConectarProtegido(btnAcquire, &QPushButton::clicked, this, [this] { Escanear(); });
}

int TFormEscanearDocumento::FormatoSeleccionado() const
{
    return cboFileExt->currentIndex();
}

QString TFormEscanearDocumento::Nombre() const
{
    return kvDBEditNombre->text();
}

QString TFormEscanearDocumento::Titulo() const
{
    return kvDBEditDescripcion->text();
}

QString TFormEscanearDocumento::Extension(int formato)
{
    // QStringList::value gives an empty string for an index outside 0..3, so such an index yields
    // a path with no extension.
    return Extensiones().value(formato);
}

QString TFormEscanearDocumento::RutaFichero(int formato)
{
    // E.g. format 2 gives "Temp\Fichero.jpg" in the program folder; every scan of that format
    // reuses the same name.
    return files::ProgramFolder::filePath(QStringLiteral("Temp\\Fichero") + Extension(formato));
}

void TFormEscanearDocumento::CargarDispositivos()
{
    // Cleared first so a reload does not add the devices twice; without a session the list stays
    // empty.
    cboSelect->clear();
    if (!sesion_)
        return;
    try {
        const QList<scan::DeviceInfo> dispositivos = sesion_->devices();
        const QStringList nombres = scan::displayNames(dispositivos);
        for (qsizetype i = 0; i < dispositivos.size(); ++i)
            cboSelect->addItem(nombres[i], dispositivos[i].name);
    } catch (const scan::Error& e) {
        // When listing fails, the error is kept for the message shown when a scan is asked for,
        // and no device is added.
        errorSane_ = e.message();
    }
    if (cboSelect->count() > 0)
        cboSelect->setCurrentIndex(0);
}

void TFormEscanearDocumento::Escanear()
{
    // A second request while a page is being read is ignored.
    if (adquisicion_ && adquisicion_->isRunning())
        return;
    // A name of blanks only counts as missing.
    if (kvDBEditNombre->text().trimmed().isEmpty()) {
        Presentador().Mensaje(
            QStringLiteral("Aviso, El documento tiene que tener un nombre para poder escanear"));
        return;
    }
    // A negative index means the list is empty; the kept SANE error, if any, is added to the
    // message.
    if (cboSelect->currentIndex() < 0) {
        QString texto = QStringLiteral("\t\nNo se ha encontrado ningún escáner.");
        if (!errorSane_.isEmpty())
            texto += QStringLiteral("\n\n") + errorSane_;
        MensajeAviso(texto);
        return;
    }
    // An open failure has already been reported through ErrorEscaner.
    if (!AbrirDispositivo())
        return;
    if (chkEscaneoPrevio->isChecked())
        MostrarOpciones();
    else
        IniciarAdquisicion();
}

// The device stays open while the window lives, so that options chosen for a
// scan that failed still hold when the user tries again.
bool TFormEscanearDocumento::AbrirDispositivo()
{
    const QString nombre = cboSelect->currentData().toString();
    if (dispositivo_ && dispositivo_->name() == nombre)
        return true;
    // The old acquisition was built on the old device, so it is released before the device.
    adquisicion_.reset();
    dispositivo_.reset();
    try {
        dispositivo_ = std::make_unique<scan::Device>(nombre);
    } catch (const scan::Error& e) {
        ErrorEscaner(e.message());
        return false;
    }
    return true;
}

// Window-modal and not waited for: the scan starts when the user accepts it.
void TFormEscanearDocumento::MostrarOpciones()
{
    // The dialog works on the open device and deletes itself on close; opciones_ tracks it so the
    // destructor can delete one still open. Rejecting it starts nothing.
    auto* dialogo = new TFormOpcionesEscaner(*dispositivo_, this);
    dialogo->setAttribute(Qt::WA_DeleteOnClose);
    opciones_ = dialogo;
    ConectarProtegido(dialogo, &QDialog::accepted, this, [this] { IniciarAdquisicion(); });
    dialogo->open();
}

void TFormEscanearDocumento::IniciarAdquisicion()
{
    // Replaces any earlier acquisition, whose connections go with it.
    adquisicion_ = std::make_unique<scan::Acquisition>(*dispositivo_);
    ConectarProtegido(adquisicion_.get(), &scan::Acquisition::acquired, this,
                      [this](const QImage& imagen) { ImagenAdquirida(imagen); });
    ConectarProtegido(adquisicion_.get(), &scan::Acquisition::failed, this,
                      [this](const QString& mensaje) { ErrorEscaner(mensaje); });
    // Controls are disabled before the worker starts, so its acquired or failed signal is what
    // re-enables them.
    PonerOcupado(true);
    adquisicion_->start();
}

void TFormEscanearDocumento::ImagenAdquirida(const QImage& imagen)
{
    // The preview is scaled to the label, keeping the aspect ratio; it is shown even when the
    // write below fails.
    Image2->setPixmap(QPixmap::fromImage(imagen.scaled(
        Image2->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    try {
        // On a write failure the dialog stays open with its controls enabled, so the user can scan
        // again.
        GrabarImagen(imagen, FormatoSeleccionado());
    } catch (const std::exception& e) {
        PonerOcupado(false);
        MensajeAvisoError(QStringLiteral("\t\nNo se ha podido grabar el documento escaneado"),
                          MensajeExcepcion(e), 0);
        return;
    }
    // Set before accept(), so it reads true once the dialog has closed accepted.
    adquirido_ = true;
    accept();
}

void TFormEscanearDocumento::GrabarImagen(const QImage& imagen, int formato)
{
    const QString ruta = RutaFichero(formato);
    // The case numbers follow the Extensiones order.
    switch (formato) {
    case 0:
        GenerarPDF(imagen);
        return;
    case 1:
        PrepararFichero(ruta);
        GrabarConQt(ruta, ParaBmp(imagen), "bmp");
        return;
    case 2:
        PrepararFichero(ruta);
        pdf::writeJpegFile(ruta, imagen);
        return;
    case 3:
        PrepararFichero(ruta);
        GrabarConQt(ruta, imagen, "tiff");
        return;
    default:
        // Any index outside 0..3 throws; ImagenAdquirida reports it as a write failure.
        throw ELegajario(QStringLiteral("Formato de fichero no válido"));
    }
}

void TFormEscanearDocumento::GenerarPDF(const QImage& imagen)
{
    const QString ruta = RutaFichero(0);
    PrepararFichero(ruta);
    pdf::writeImagePdf(ruta, imagen, PaginaPdf, "Image2");
}

void TFormEscanearDocumento::ErrorEscaner(const QString& mensaje)
{
    // Used for both device-open and acquisition failures; the controls are enabled before the
    // message shows.
    PonerOcupado(false);
    MensajeAvisoError(QStringLiteral("\t\nNo se ha podido escanear el documento"), mensaje, 0);
}

void TFormEscanearDocumento::PonerOcupado(bool ocupado)
{
    for (QWidget* control :
         {static_cast<QWidget*>(kvDBEditNombre), static_cast<QWidget*>(kvDBEditDescripcion),
          static_cast<QWidget*>(cboSelect), static_cast<QWidget*>(cboFileExt),
          static_cast<QWidget*>(chkEscaneoPrevio), static_cast<QWidget*>(btnAcquire)})
        control->setEnabled(!ocupado);
    // The busy cursor covers the whole dialog while a page is read.
    if (ocupado)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

// Closing while a page is being read cancels the scan and waits for the
// worker; nothing is written then.
void TFormEscanearDocumento::reject()
{
    // A finished acquisition may be the sender of the slot that is running.
    if (adquisicion_ && adquisicion_->isRunning()) {
        // The controls are re-enabled only when a running scan was cut short; a finished one
        // already did it.
        adquisicion_.reset();
        PonerOcupado(false);
    }
    // The dialog closes rejected, and adquirido_ keeps whatever value it already had.
    QDialog::reject();
}
