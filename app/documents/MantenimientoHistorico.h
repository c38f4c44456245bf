#pragma once

#include <QDialog>
#include <QString>
#include <maintenance/kvForm.h>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TkvDBCheckBox;
class TkvDBComboBox;
class TkvDBEdit;
class TkvDBGrid;

// The documents that have history, every company and calling program: the
// list and the record of the current one with its history rows. It only
// shows: the buttons that would change a record are hidden. Each opening
// positions it on the document handed over.
class TFormMantenimientoHistorico : public TFormMantenimiento
{
    Q_OBJECT

public:
    explicit TFormMantenimientoHistorico(QWidget* parent = nullptr);
    ~TFormMantenimientoHistorico() override;

    // Set by the opener every time: the document to show; 0 or less, the
    // first one.
    int IdDocumentoPosicionar = 0;
    // 1 while the show opens the lists.
    int Cargando = 0;

    // Whether a document has any history row.
    static bool TieneHistorico(int idDocumento);
    // The notice of a document that has none.
    static QString AvisoSinHistorico();

    // The steps of every show: the lists reopened and positioned, the
    // company shown.
    void MostrarHistorico();
    void kvBoton1Click();
    void kvBotonAyudaFichaClick();

    // How the grids show their codes.
    static QString TextoTipoFichero(const QString& letra);
    static QString TextoOrigen(const QString& codigo);
    static QString TextoOperacion(const QString& codigo);

    TkvDBEdit* kvDBEditCuenta = nullptr;
    TkvDBEdit* kvDBEditNombreCuenta = nullptr;
    TkvDBComboBox* kvDBComboBoxOrigen = nullptr;
    TkvDBEdit* kvDBEditTelefono = nullptr;
    TkvDBEdit* kvDBEditFechaAlta = nullptr;
    TkvDBEdit* kvDBEditUsuarioAlta = nullptr;
    TkvDBEdit* kvDBEditRegistro = nullptr;
    TkvDBEdit* kvDBEditTitulo = nullptr;
    QLabel* LabelEmpresa = nullptr;
    QLabel* LabelNombreEmpresa = nullptr;
    TkvDBCheckBox* kvDBCheckBoxPlataformaWeb = nullptr;
    QPushButton* kvBoton1 = nullptr;
    TkvDBGrid* kvDBGridHistorico = nullptr;

protected:
    void showEvent(QShowEvent* evento) override;
    void kvDBEditIDFichaChange() override;

private:
    void CrearFicha();
    void ColumnasLista();
    void AbrirHistoricoActual();
    void MostrarEmpresa();
    int IdActual() const;
};

// The further fields of the history window's current document, read-only.
class TFormVerMasDatosFichaDocumento : public QDialog
{
    Q_OBJECT

public:
    explicit TFormVerMasDatosFichaDocumento(QWidget* parent = nullptr);

    // The file type's picture follows the combo's value.
    void kvDBComboBoxTipoFicheroChange();

    TkvDBEdit* kvDBEditNombreFichero = nullptr;
    TkvDBEdit* kvDBEditCodigoTipo = nullptr;
    TkvDBEdit* kvDBEditNombreTipo = nullptr;
    QPlainTextEdit* MemoObservaciones = nullptr;
    QPlainTextEdit* MemoPalabrasClave = nullptr;
    TkvDBComboBox* kvDBComboBoxTipoFichero = nullptr;
    QLabel* ImagenTipoFichero = nullptr;
    QPushButton* kvBotonSalir = nullptr;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    QLabel* etiquetaObservaciones_ = nullptr;
    QLabel* etiquetaPalabras_ = nullptr;
};
