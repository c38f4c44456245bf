#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>
#include <functional>

class QGridLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The wizard's first page: the template structure of the calling program and
// the warning that it replaces the folder configuration.
class TFormCrearEstructuraCarpetas : public QDialog
{
    Q_OBJECT

public:
    explicit TFormCrearEstructuraCarpetas(QWidget* parent = nullptr);
    ~TFormCrearEstructuraCarpetas() override;

    // One type of the drawing with its containers, spelt as the drawing has
    // them (explanatory only: the names created are the data module's).
    struct TTipoDibujo
    {
        QString tipo;
        QStringList contenedoras;
    };
    static QList<TTipoDibujo> DibujoPlantilla(bool comercial);
    static QStringList TextoExplicacion();
    static QString TextoSubCarpetas();

    // Shows the calling program's variant of the drawing only.
    void FormShow();

    QLabel* LabelTitulo = nullptr;
    QPlainTextEdit* MemoExplicacion = nullptr;
    QWidget* PanelPlantilla = nullptr;
    // The boxes (types and containers) of each variant.
    QList<QLabel*> CajasComercial;
    QList<QLabel*> CajasContabilidad;
    QLabel* CajaSubCarpetas = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CrearControles();
    QWidget* CrearDibujo();
    int AnadirVariante(QGridLayout& rejilla, int columna, bool comercial, QList<QLabel*>& cajas);
};

// How the wizard shows a page modally (exec() when empty); the suites drive
// the pages through it, so that none waits for a person.
using TMostrarPaginaAsistente = std::function<int(QDialog& pagina)>;
void EstablecerMostrarPaginaAsistente(TMostrarPaginaAsistente mostrar);

// Who runs the wizard: the folder-structure editor replaces the template's
// types; the first start makes them only while the database still has none
// (another clerk's first start may have made them meanwhile).
enum class TUsoAsistente
{
    Reemplazar,
    PrimerArranque
};

// The two pages in order; when both are accepted, the default structure with
// the root folder and first year chosen. True when it was created. An error
// of the creation reaches the caller; the pages are gone by then.
bool AsistenteCrearEstructura(QWidget* padre, TUsoAsistente uso = TUsoAsistente::Reemplazar);

// The first start on a module database without document types runs the
// wizard. False when start-up must not go on: in automatic mode a declined or
// failed wizard leaves nowhere to file, so the run ends with the reason on
// standard error and exit status 1.
bool PrepararEstructuraInicial(QWidget* padre);
