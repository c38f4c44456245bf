#pragma once

#include "FiltrosRejilla.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>

class QBoxLayout;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QToolButton;
class TkvDBDateTimePicker;
class TkvDBEditLookup;
class TkvDBGrid;
class TFormInsertarFiltro;
namespace db {
class Database;
class Field;
} // namespace db

// The grid filter builder: the filterable columns of a grid, a value page
// per column type, the conditions built so far with their display lines,
// a hand-edited mode and the saved filters of the grid's list.
class TFormDialogoFiltrar : public QDialog
{
    Q_OBJECT

public:
    explicit TFormDialogoFiltrar(TkvDBGrid& rejilla, QWidget* parent = nullptr);
    ~TFormDialogoFiltrar() override;

    // Seeds the display and statement lines.
    void Asignar(const QStringList& lineasFiltro, const QStringList& lineasSql);
    QStringList LineasFiltro() const { return composicion_.LineasFiltro(); }
    QStringList LineasSQL() const { return composicion_.LineasSql(); }
    QStringList ColumnasFiltro;
    QStringList OrdenFiltro;
    int IdFiltroCargado = -1;
    bool FiltroNuevo = true;

    // Titles of the filterable columns and what stands behind each.
    QStringList Titulos() const { return titulos_; }
    QStringList CamposFiltro() const { return campos_; }
    QStringList OrigenesFiltro() const { return origenes_; }

    // Chooses a column of "Campos Disponibles" and opens its value page with
    // the grid's current value; false for a column that cannot be filtered.
    bool ElegirCampo(int indice);
    TTipoValorFiltro TipoCampo() const { return tipo_; }
    // "Añadir al Filtro" with what the value page holds.
    void AnadirAlFiltro();
    void BorrarCampo(int indice);
    void BorrarTodo();
    // "Modo Experto": the hand-edited lines replace the statement lines only
    // when they are accepted and pass the condition check.
    void ModoExperto();
    // The memo of the hand-edited mode; nothing when cancelled. Tests replace it.
    static std::function<std::optional<QStringList>(const QStringList&)> EditarTexto;

    // Saved filters of this grid's list.
    void CargarFiltro(int id);
    void Guardar();
    // Prepares the save dialog as "&Guardar" does; tests look at it through
    // the dialog driver.
    QString NombreQuery() const;

    QListWidget* ListaCampos = nullptr;
    QLineEdit* EditCampoSeleccionado = nullptr;
    QStackedWidget* Paginas = nullptr;
    QLineEdit* EditTexto = nullptr;
    QRadioButton* RadioIgual = nullptr;
    QRadioButton* RadioDistinto = nullptr;
    QLineEdit* EditDesde = nullptr;
    QLineEdit* EditHasta = nullptr;
    TkvDBDateTimePicker* FechaDesde = nullptr;
    TkvDBDateTimePicker* FechaHasta = nullptr;
    QComboBox* ComboLogico = nullptr;
    // The eraser buttons of "Información a Buscar", "Desde Valor:" and
    // "Hasta Valor:": each clears its box and focuses it.
    QToolButton* BorradorTexto = nullptr;
    QToolButton* BorradorDesde = nullptr;
    QToolButton* BorradorHasta = nullptr;
    QListWidget* ListaFiltro = nullptr;
    // The saved filters of this list by name: a name typed and left, or one
    // chosen in the search window, loads that filter.
    TkvDBEditLookup* EditNombreFiltro = nullptr;
    QPushButton* BotonGuardar = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;

protected:
    void done(int resultado) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void CrearControles();
    QWidget* CrearPaginaTexto();
    QWidget* CrearPaginaNumeros();
    QWidget* CrearPaginaFechas();
    QWidget* CrearPaginaLogico();
    QToolButton* ConBorrador(QBoxLayout& caja, QLineEdit& edit);
    void LlenarCampos();
    void AbrirPagina(db::Field& campo);
    void OcultarPaginas();
    TkvDBDateTimePicker* CrearFecha(QWidget& pagina, const char* nombre);
    void FechaIntro(TkvDBDateTimePicker& fecha);
    // Reads what is typed in both date boxes; false when one refused it.
    bool LeerFechas();
    void Refrescar();
    bool ValoresGuardables() const;
    void SeleccionarFiltroGuardado();
    void PrepararBusquedaFiltros();
    void FiltroElegido();
    void GuardarNuevo(TFormInsertarFiltro& d);
    void GuardarCargado(TFormInsertarFiltro& d);
    bool LocalizarFiltroCargado();
    QVariant SelloAlmacenado(db::Database& base, bool bloquear) const;
    void ComprobarSello(const QVariant& almacenado) const;
    QStringList ColumnasDisponibles() const;

    TkvDBGrid& rejilla_;
    TComposicionFiltro composicion_;
    QStringList titulos_, campos_, origenes_, lineas_;
    int elegido_ = -1;
    // FECHAMODIFICACION of the loaded filter as it was loaded.
    QVariant selloCargado_;
    TTipoValorFiltro tipo_ = TTipoValorFiltro::Otro;
};

// Runs the builder for the grid's current column, seeded with the two line
// lists; on OK the grid's query gets the new filter lines and is reopened,
// and the lists receive the final lines. True when the query was rewritten
// and opened.
bool FiltrarRejilla(TkvDBGrid& rejilla, const QString& parametro, const QVariant& valor,
                    QStringList& lineasSql, QStringList& lineasFiltro);
