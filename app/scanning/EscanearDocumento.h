#pragma once

#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QString>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class TkvDBEdit;
class QPushButton;
class TFormOpcionesEscaner;

namespace scan {
class Acquisition;
class Device;
class Session;
} // namespace scan

// The modal window through which the entry sheet receives one scanned page.
// The user types the document's name and title, picks the scanner and the
// file format and presses "Escanear Documento"; the first page the scanner
// delivers is written to "Temp/Fichero" plus the format's extension in the
// program folder and the window closes. The page is read on a worker thread,
// so the window keeps responding meanwhile.
class TFormEscanearDocumento : public QDialog
{
    Q_OBJECT

public:
    explicit TFormEscanearDocumento(QWidget* parent = nullptr);
    ~TFormEscanearDocumento() override;

    // What the entry sheet reads after the modal loop: whether a page was
    // scanned and its file written, the format list's position, the texts.
    bool Adquirido() const { return adquirido_; }
    int FormatoSeleccionado() const;
    QString Nombre() const;
    QString Titulo() const;

    // ".pdf", ".bmp", ".jpg", ".tif" by position in the format list.
    static QString Extension(int formato);
    // The scratch file of a format in the program folder's Temp folder.
    static QString RutaFichero(int formato);

    // Fills the scanner list with the scanners SANE finds; selects the first.
    void CargarDispositivos();
    // A page arrived: shows it, writes the scratch file of the chosen format
    // and closes the window. When the file cannot be written the window says
    // so and stays open, and nothing counts as scanned.
    void ImagenAdquirida(const QImage& imagen);
    // Writes "Temp/Fichero.pdf": one page, at least 3500 x 3500 points and as
    // large as the image, which is drawn at one point per pixel from the top
    // left. Throws on failure.
    void GenerarPDF(const QImage& imagen);

public slots:
    void reject() override;

private:
    void CrearControles();
    QWidget* CrearBandaTitulo();
    void Escanear();
    bool AbrirDispositivo();
    void MostrarOpciones();
    void IniciarAdquisicion();
    void ErrorEscaner(const QString& mensaje);
    void GrabarImagen(const QImage& imagen, int formato);
    void PonerOcupado(bool ocupado);

    std::unique_ptr<scan::Session> sesion_;
    std::unique_ptr<scan::Device> dispositivo_;
    std::unique_ptr<scan::Acquisition> adquisicion_;
    QPointer<TFormOpcionesEscaner> opciones_;
    QString errorSane_;
    bool adquirido_ = false;

    TkvDBEdit* kvDBEditNombre = nullptr;
    TkvDBEdit* kvDBEditDescripcion = nullptr;
    QComboBox* cboSelect = nullptr;
    QComboBox* cboFileExt = nullptr;
    QCheckBox* chkEscaneoPrevio = nullptr;
    QPushButton* btnAcquire = nullptr;
    QLabel* Image2 = nullptr;
};
