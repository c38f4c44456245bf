#pragma once

#include "kvEtiquetas.h"

#include <QComboBox>
#include <QPointer>
#include <QStringList>
#include <db/DataSource.h>

class TkvModeloColumnas;
class QTableView;
namespace db {
class DataSet;
class DataSetModel;
} // namespace db

// The data-aware lookup combo: its list is the rows of LookupTable, in the
// columns of Selected (the list grid's column lines; the first one is what the
// box shows), and choosing a row positions LookupTable on it and stores the
// row's LookupField in the bound field. Without a bound field it is a chooser
// whose choice is LookupValue. Enter moves on to the next control; Up and Down
// choose in the list as usual.
class TkvDBLookupCombo : public QComboBox
{
    Q_OBJECT

public:
    explicit TkvDBLookupCombo(QWidget* parent = nullptr);
    ~TkvDBLookupCombo() override;

    void setDataSource(db::DataSource* fuente) { enlace_.setDataSource(fuente); }
    db::DataSource* DataSource() const { return enlace_.dataSource(); }
    void setDataField(const QString& campo) { enlace_.setFieldName(campo); }
    QString DataField() const { return enlace_.fieldName(); }
    db::Field* Field() const { return enlace_.field(); }

    void setLookupTable(db::DataSet* tabla);
    db::DataSet* LookupTable() const;
    void setLookupField(const QString& campo);
    QString LookupField() const { return campoClave_; }
    void setSelected(const QStringList& lineas);
    QStringList Selected() const;

    // The LookupField of the chosen row; null when none is chosen.
    QVariant LookupValue() const { return valor_; }
    void setLookupValue(const QVariant& valor);

    bool EnterToTab() const { return enterToTab_; }
    void setEnterToTab(bool on) { enterToTab_ = on; }
    QLabel* Etiqueta1() const { return etiquetas_.Etiqueta1(); }
    QLabel* Etiqueta2() const { return etiquetas_.Etiqueta2(); }
    void setEtiqueta1(QLabel* etiqueta) { etiquetas_.setEtiqueta1(etiqueta); }
    void setEtiqueta2(QLabel* etiqueta) { etiquetas_.setEtiqueta2(etiqueta); }
    bool Etiqueta() const { return etiquetas_.Etiqueta(); }
    void setEtiqueta(bool resaltar) { etiquetas_.setEtiqueta(resaltar); }

    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    void OnKeyDown(int tecla, Qt::KeyboardModifiers modificadores);
    // The list closed; `elegido` when a row was chosen in it.
    void OnCloseUp(bool elegido);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void focusInEvent(QFocusEvent* evento) override;
    void focusOutEvent(QFocusEvent* evento) override;

private:
    bool enlazada() const { return enlace_.dataSource() && !enlace_.fieldName().isEmpty(); }
    void cargar();
    void mostrarValor();
    void alElegir(int fila);
    void ajustarLista();

    db::FieldLink enlace_;
    TkvEtiquetas etiquetas_;
    db::DataSource* fuenteLista_;
    db::DataSetModel* filas_;
    TkvModeloColumnas* columnas_;
    QTableView* lista_;
    QString campoClave_;
    QVariant valor_;
    bool enterToTab_ = true;
    bool conFoco_ = false;
    bool cargando_ = false;
    bool elegido_ = false;
};
