#pragma once

#include "kvControlDatos.h"
#include "kvRxMemoryData.h"
#include "kvSentenciasBusqueda.h"

#include <QLineEdit>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QToolButton;
class TkvScan;
namespace db {
class Database;
class Query;
} // namespace db

// The six texts handed to the search window with Usar_Datos_Auxiliares.
struct TDatosAuxiliares
{
    QString CodigoTarifaVentas, NombreTarifaVentas;
    QString CodigoTarifaCliente, NombreTarifaCliente;
    QString CodigoAlmacen, NombreAlmacen;
};

enum class TSide
{
    sbLeft,
    sbRight
};

// The edit box with a search button through which a window picks a coded
// value from a table. A typed code is validated against the editor's own
// statement on leaving; F2, F4, F5 or the button open the search window. The
// chosen row is copied into DataSetResultado, its first column goes into the
// bound field and OnConfirmarCambios lets the window read the other columns.
class TkvDBEditLookup : public QLineEdit, public TkvControlEntrada
{
    Q_OBJECT

public:
    explicit TkvDBEditLookup(QWidget* parent = nullptr);
    ~TkvDBEditLookup() override;

    db::Database* DataBase() const { return base_; }
    void setDataBase(db::Database* base) { base_ = base; }
    QStringList SQL() const { return sql_; }
    void setSQL(const QStringList& sql);
    TkvParametrosSQL& ParametrosSQL() { return parametros_; }
    // The parameter of that name; an unknown name is an error naming it.
    TkvParametrosSQL::Parametro& ParamByName(const QString& nombre);
    QStringList FormatoCampos() const { return formato_; }
    void setFormatoCampos(const QStringList& lineas);
    QStringList OrigenFormatoCampos() const { return origenFormato_; }
    void setOrigenFormatoCampos(const QStringList& lineas);
    // The chosen row; open only while OnConfirmarCambios runs.
    TkvRxMemoryData* DataSetResultado() const { return resultado_.get(); }
    db::DataSource* GetDataSource() const { return DataSource(); }

    TOpciones OpcionesBusqueda() const { return opciones_; }
    void setOpcionesBusqueda(TOpciones opciones) { opciones_ = OpcionesExclusivas(opciones); }
    int ValorGrupoEmpresas() const { return valorGrupo_; }
    void setValorGrupoEmpresas(int valor) { valorGrupo_ = valor; }
    TDatosAuxiliares& Datos_Auxiliares() { return auxiliares_; }

    bool AutoScan() const { return autoScan_; }
    void setAutoScan(bool on) { autoScan_ = on; }
    bool Contar_Registros_Seleccion() const { return contar_; }
    void setContar_Registros_Seleccion(bool on) { contar_ = on; }
    bool Ventana_Scan_Grande() const { return ventanaGrande_; }
    void setVentana_Scan_Grande(bool on) { ventanaGrande_ = on; }
    bool Funcionamiento_Grande() const { return funcionamientoGrande_; }
    void setFuncionamiento_Grande(bool on) { funcionamientoGrande_ = on; }
    bool Control_En_Rejilla() const { return controlEnRejilla_; }
    void setControl_En_Rejilla(bool on) { controlEnRejilla_ = on; }
    QString Caption_Ventana() const { return caption_; }
    void setCaption_Ventana(const QString& caption) { caption_ = caption; }
    int Caracteres_Ignorar_Busqueda_F2() const { return ignorar_; }
    void setCaracteres_Ignorar_Busqueda_F2(int n) { ignorar_ = n; }
    bool SuperBusqueda_Articulos() const { return superBusqueda_; }
    void setSuperBusqueda_Articulos(bool on) { superBusqueda_ = on; }
    bool Es_FichaArticulo() const { return esFicha_; }
    void setEs_FichaArticulo(bool on) { esFicha_ = on; }

    QToolButton* Boton() const { return boton_; }
    int WidthButton() const { return anchoBoton_; }
    void setWidthButton(int ancho);
    TSide Side() const { return lado_; }
    void setSide(TSide lado);
    bool VisibleButton() const { return botonVisible_; }
    void setVisibleButton(bool visible);
    void setTextButton(const QString& texto);

    // The validation without a window: the row whose first column is the
    // text, ignoring case (with `parcial`, the first that begins with it).
    // False when the statement failed (the error has been shown).
    bool ValidarTexto(const QString& texto, bool parcial = false);
    void AbrirVentanaBusqueda(int modo);
    void ConfirmarCambios();
    // A text typed since the editor was entered and not yet validated is
    // confirmed as leaving would confirm it, for a window that acts without
    // the focus moving (a shortcut). False when a bound editor kept its
    // field's value instead: the text was refused or could not be validated.
    bool ConfirmarPendiente();
    bool FilaEscogida() const { return filaEscogida_; }
    std::optional<QString> FilaElegida() const { return filaElegida_; }

    // F6 in the search window.
    std::function<void(QObject* sender, const QString& codigo)> OnBotonF6Click;

Q_SIGNALS:
    // A row was chosen and confirmed; DataSetResultado is open on it.
    void OnConfirmarCambios();
    void OnButtonClick(QObject* sender);
    // Every key but Tab, once; 0 for Escape, Up and Down, which a connected
    // editor hands to its window.
    void OnKeyDown(int tecla, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void keyReleaseEvent(QKeyEvent* evento) override;
    void focusInEvent(QFocusEvent* evento) override;
    void focusOutEvent(QFocusEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void changeEvent(QEvent* evento) override;

private:
    void MostrarCampo() override;
    bool Conectada() const;
    // Enter, Escape, Up, Down and the search keys of a connected editor;
    // false for any other key.
    bool TeclaPropia(QKeyEvent& evento);
    void CopiarFilaResultado(db::DataSet& origen, bool deVentana);
    bool TextoPendiente() const;
    // Validates and writes the text; the refusal of a code that finds no row
    // for a bound editor, to be told, or empty.
    QString Confirmar();
    QString TextoRechazo() const;
    void Autocompletar(const QKeyEvent& evento);
    void alPulsarBoton();
    void colocarBoton();
    void ponerIcono();

    db::Database* base_ = nullptr;
    QStringList sql_;
    QStringList formato_;
    QStringList origenFormato_;
    TkvParametrosSQL parametros_;
    std::unique_ptr<TkvRxMemoryData> resultado_;
    std::unique_ptr<db::Query> interna_;
    TOpciones opciones_;
    int valorGrupo_ = 0;
    TDatosAuxiliares auxiliares_;
    bool autoScan_ = false;
    bool contar_ = true;
    bool ventanaGrande_ = true;
    bool funcionamientoGrande_ = false;
    bool controlEnRejilla_ = false;
    QString caption_;
    int ignorar_ = 0;
    bool superBusqueda_ = false;
    bool esFicha_ = false;

    QToolButton* boton_;
    int anchoBoton_ = 16;
    TSide lado_ = TSide::sbRight;
    bool botonVisible_ = true;

    bool filaEscogida_ = false;
    int caret_ = 0;
    std::optional<QString> filaElegida_;
    bool validando_ = false;
};
