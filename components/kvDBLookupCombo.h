#pragma once

#include "kvControlDatos.h"

#include <QComboBox>
#include <QStringList>
#include <QVariant>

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
class TkvDBLookupCombo : public QComboBox, public TkvControlEntrada
{
    Q_OBJECT

public:
    explicit TkvDBLookupCombo(QWidget* parent = nullptr);
    ~TkvDBLookupCombo() override;

    void setLookupTable(db::DataSet* tabla);
    db::DataSet* LookupTable() const;
    void setLookupField(const QString& campo);
    QString LookupField() const { return campoClave_; }
    void setSelected(const QStringList& lineas);
    QStringList Selected() const;

    // The LookupField of the chosen row; null when none is chosen.
    QVariant LookupValue() const { return valor_; }
    void setLookupValue(const QVariant& valor);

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
    void MostrarCampo() override;
    void mostrarValor();
    void alElegir(int fila);
    void ajustarLista();

    db::DataSource* fuenteLista_;
    db::DataSetModel* filas_;
    TkvModeloColumnas* columnas_;
    QTableView* lista_;
    QString campoClave_;
    QVariant valor_;
    bool elegido_ = false;
};
