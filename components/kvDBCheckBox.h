#pragma once

#include <QCheckBox>
#include <db/DataSource.h>

// The data-aware check box: checked when the field holds ValueChecked (a list
// of values separated by ';', any of them, ignoring case; a Boolean field by
// its truth). Enter and Down move on to the next control; Up does nothing.
class TkvDBCheckBox : public QCheckBox
{
    Q_OBJECT

public:
    explicit TkvDBCheckBox(QWidget* parent = nullptr);
    explicit TkvDBCheckBox(const QString& texto, QWidget* parent = nullptr);

    void setDataSource(db::DataSource* fuente) { enlace_.setDataSource(fuente); }
    db::DataSource* DataSource() const { return enlace_.dataSource(); }
    void setDataField(const QString& campo) { enlace_.setFieldName(campo); }
    QString DataField() const { return enlace_.fieldName(); }
    db::Field* Field() const { return enlace_.field(); }

    QString ValueChecked() const { return marcado_; }
    void setValueChecked(const QString& valor);
    QString ValueUnchecked() const { return desmarcado_; }
    void setValueUnchecked(const QString& valor);

    bool EnterToTab() const { return enterToTab_; }
    void setEnterToTab(bool on) { enterToTab_ = on; }

Q_SIGNALS:
    void OnKeyDown(int tecla, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void nextCheckState() override;

private:
    bool enlazada() const { return enlace_.dataSource() && !enlace_.fieldName().isEmpty(); }
    void cargar();

    db::FieldLink enlace_;
    QString marcado_ = QStringLiteral("True");
    QString desmarcado_ = QStringLiteral("False");
    bool enterToTab_ = true;
    bool cargando_ = false;
};
