#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QLabel;
class QPushButton;
class TFormMantenimientoPlantillas;
class TkvDBEdit;
class TkvDBEditLookup;
class TMemoPlantilla;

namespace db {
class DataSource;
}

// The new-template dialog: it inserts a template row of the chosen type into
// the data module's template table, takes its name and notes, and fills its
// template from an external file or from another template of the type,
// through the action dispatch of the maintenance window that opened it.
class TFormNuevo : public QDialog
{
    Q_OBJECT

public:
    ~TFormNuevo() override;

    // The type of the template to create; set before Preparar().
    int TipoNuevo = 0;
    bool EsFormulario = false;
    db::DataSource* FuentePlantilla = nullptr;
    db::DataSource* FuenteTipos = nullptr;
    QString CampoNombreTipo;

    // The showing steps: binds the editors, inserts the new row with its
    // type and puts the focus in the name.
    void Preparar();
    // The two filling buttons: action 1 (from a file) or 7 (a copy).
    void CrearClick(int accion);

    QLabel* LabelTipo = nullptr;
    QLabel* LabelNombreTipo = nullptr;
    QLabel* LabelNombre = nullptr;
    TkvDBEdit* EditNombre = nullptr;
    QLabel* LabelObservaciones = nullptr;
    TMemoPlantilla* EditObservaciones = nullptr;
    QPushButton* BotonFichero = nullptr;
    QPushButton* BotonCopiar = nullptr;
    QPushButton* BotonCerrar = nullptr;
    QPushButton* BotonOK = nullptr;

protected:
    TFormNuevo(TFormMantenimientoPlantillas& ventana, const QString& etiquetaTipo,
               const QString& textoCopiar, QWidget* parent);

private:
    void CrearControles(const QString& etiquetaTipo, const QString& textoCopiar);
    QString CampoTipo() const;

    QPointer<TFormMantenimientoPlantillas> ventana_;
};

class TFormNuevoListado : public TFormNuevo
{
    Q_OBJECT

public:
    explicit TFormNuevoListado(TFormMantenimientoPlantillas& ventana, QWidget* parent = nullptr);
};

class TFormNuevoFormulario : public TFormNuevo
{
    Q_OBJECT

public:
    explicit TFormNuevoFormulario(TFormMantenimientoPlantillas& ventana, QWidget* parent = nullptr);
};

// The dialog that picks the other template of a type whose template is
// copied: `TipoPlantilla` the type offered, `IdPlantilla` on entry the
// current template (left out of the offer) and after OK the one chosen, or 0
// when none was.
class TFormCopiarPlantillaBase : public QDialog
{
    Q_OBJECT

public:
    ~TFormCopiarPlantillaBase() override;

    int TipoPlantilla = 0;
    int IdPlantilla = 0;

    // The lookup's parameters from the two values.
    void Preparar();
    void AceptarClick();

    QLabel* LabelNueva = nullptr;
    TkvDBEditLookup* EditPlantilla = nullptr;
    QPushButton* BotonAceptar = nullptr;
    QPushButton* BotonCancelar = nullptr;

protected:
    TFormCopiarPlantillaBase(bool formulario, QWidget* parent);

private:
    void Confirmado();

    bool formulario_;
    bool elegida_ = false;
};

class TFormCopiarPlantillaListado : public TFormCopiarPlantillaBase
{
    Q_OBJECT

public:
    explicit TFormCopiarPlantillaListado(QWidget* parent = nullptr)
        : TFormCopiarPlantillaBase(false, parent)
    {
    }
};

class TFormCopiarPlantilla : public TFormCopiarPlantillaBase
{
    Q_OBJECT

public:
    explicit TFormCopiarPlantilla(QWidget* parent = nullptr)
        : TFormCopiarPlantillaBase(true, parent)
    {
    }
};

// Runs the copy dialog of a family modally: the id chosen, 0 for none.
int ElegirOtraPlantilla(bool formulario, int tipo, int idActual);
// Hands the copy dialogs to the report data module.
void InstalarDialogosCopia();
