#pragma once

#include "ConfiguracionTabla.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QSet>
#include <QVariantMap>
#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;
class QWidget;
class TkvDBEditLookup;

// The modal window in which the user says where the documents of each group
// of origins are filed for the session's company and calling program: the
// type, container and subfolder of one preference row. Each group's editors
// form a chain (the containers of its type, the subfolders of its
// container); ">> Crear" makes the line of the window's fiscal year.
//
// The row stays in the data module's edit buffer while the window is open;
// OK writes the groups the window changed over what is stored then, any
// other close drops the buffer.
class TFormConfiguracion : public QDialog
{
    Q_OBJECT

public:
    explicit TFormConfiguracion(QWidget* parent = nullptr);
    ~TFormConfiguracion() override;

    // The main window's use: create, prepare, show modally, free.
    static int Ejecutar(QWidget* parent = nullptr);

    // Prepares the header, the preference row, the default fills and the
    // pages. A step that fails is reported and ends the preparation there.
    void FormShow();
    void BotonAceptarClick();
    void BotonCancelarClick();
    void BitBtn1Click(QPushButton* boton);
    void BitBtnCrearAnioTodosClick();
    // Creates the fiscal year's line of the group with that button tag, or
    // of every group of the calling program for -1, and points the groups at
    // them; the lines and the row are written in one transaction.
    void CrearSubcarpetaEjercicio(int tag);

    void ValoresPorDefectoFicheros();
    void ValoresPorDefectoCompras();
    void ValoresPorDefectoVentas();
    void ValoresPorDefectoCobros();
    void ValoresPorDefectoPagos();
    void ValoresPorDefectoContabilidad();
    void ValoresPorDefectoSAT();

    // The editor of that name; nullptr when there is none.
    TkvDBEditLookup* Editor(const QString& nombre) const;
    QList<TkvDBEditLookup*> Editores() const { return editores_.values(); }
    // The group's editors; nullptr where the group has none.
    TkvDBEditLookup* EditorTipo(const QString& prefijo) const;
    TkvDBEditLookup* EditorContenedora(const QString& prefijo) const;
    TkvDBEditLookup* EditorSubcarpeta(const QString& prefijo) const;
    // The ">> Crear" button with that tag.
    QPushButton* BotonCrear(int tag) const;
    QWidget* Pagina(TPestanaPreferencias pestana) const;
    bool PestanaVisible(TPestanaPreferencias pestana) const;

    // The handlers of the chain, one per level, for the group's editor.
    void TipoConfirmado(const QString& prefijo);
    void ContenedoraConfirmada(const QString& prefijo);
    void SubcarpetaConfirmada(const QString& prefijo);

    QLabel* LabelRuta = nullptr;
    QLabel* LabelCodigoEmpresa = nullptr;
    QLabel* LabelValorCodigoEmpresa = nullptr;
    QLabel* LabelIdEmpresa = nullptr;
    QLabel* LabelValorIdEmpresa = nullptr;
    QLabel* LabelNombreEmpresa = nullptr;
    QLabel* LabelValorNombreEmpresa = nullptr;
    QLabel* LabelNombreCarpeta = nullptr;
    QLabel* LabelValorNombreCarpeta = nullptr;
    QLabel* LabelEjercicio = nullptr;
    QLabel* LabelValorEjercicioEmpresa = nullptr;
    QTabWidget* PageControlConfiguracion = nullptr;
    QWidget* TabSheetFicheros = nullptr;
    QWidget* TabSheetCompras = nullptr;
    QWidget* TabSheetVentas = nullptr;
    QWidget* TabSheetCobros = nullptr;
    QWidget* TabSheetPagos = nullptr;
    QWidget* TabSheetContabilidad = nullptr;
    QWidget* TabSheetSAT = nullptr;
    QWidget* TabSheetExpedientes = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;
    QPushButton* BitBtnCrearAnioTodos = nullptr;

public Q_SLOTS:
    void done(int resultado) override;

protected:
    void closeEvent(QCloseEvent* evento) override;

private:
    struct TEditoresGrupo
    {
        TkvDBEditLookup* tipo = nullptr;
        TkvDBEditLookup* contenedora = nullptr;
        TkvDBEditLookup* subcarpeta = nullptr;
        QPushButton* crear = nullptr;
    };

    void CrearControles();
    QWidget* CrearCabecera();
    QWidget* CrearPagina(TPestanaPreferencias pestana);
    // `etiqueta` names the editor in a refusal as the page shows it: its
    // row's caption and its column's heading.
    TkvDBEditLookup* CrearEditor(QWidget* padre, const QString& nombre, const QString& etiqueta,
                                 const QString& campo, const QStringList& sql,
                                 const QStringList& formato);
    void ConectarCadena(const TGrupoPreferencia& grupo);

    void MostrarRuta();
    void MostrarEjercicio();
    void AbrirFilaPreferencias();
    void RellenarPorDefecto(TPestanaPreferencias pestana);
    void MostrarPestanas();

    // The edited row's columns now.
    QVariantMap FilaActual() const;
    QString Texto(const QString& columna) const;
    int Entero(const QString& columna) const;
    void Poner(const QString& columna, const QVariant& valor);
    // Writes the row (with `cambios` over the edit buffer) and `antes` in one
    // transaction and commits; the key of the row that stays.
    int Grabar(const std::function<QVariantMap()>& antes = {});
    // After a commit: the data module's row read again and, when the window
    // stays open, put back in edit with what was written as its new start.
    void ReleerFila(int id, bool editar);
    void DescartarEdicion();

    QHash<QString, TkvDBEditLookup*> editores_;
    QHash<QString, TEditoresGrupo> grupos_;
    QHash<int, QWidget*> paginas_;
    QVariantMap original_;
    QSet<QString> rellenados_;  // groups the default fills changed
    QSet<QString> elegidos_;    // groups the user's choices or a creation changed
    QList<QVariantList> tipos_; // NOMBRE, IDTIPOSDOCUMENTOS: the default fills' type list
    int idFila_ = 0;            // the row edited; 0 while it is a new one
    bool filaAbierta_ = false;
    bool aceptada_ = false;
    bool creacionGrabada_ = false;
    bool cerrando_ = false;
};
