#pragma once

#include "kvControlDatos.h"

#include <QCheckBox>

// The data-aware check box: checked when the field holds ValueChecked (a list
// of values separated by ';', any of them, ignoring case; a Boolean field by
// its truth). Enter and Down move on to the next control; Up does nothing.
class TkvDBCheckBox : public QCheckBox, public TkvControlDatos
{
    Q_OBJECT

public:
    explicit TkvDBCheckBox(QWidget* parent = nullptr);
    explicit TkvDBCheckBox(const QString& texto, QWidget* parent = nullptr);

    QString ValueChecked() const { return marcado_; }
    void setValueChecked(const QString& valor);
    QString ValueUnchecked() const { return desmarcado_; }
    void setValueUnchecked(const QString& valor);

Q_SIGNALS:
    void OnKeyDown(int tecla, Qt::KeyboardModifiers modificadores);

protected:
    void keyPressEvent(QKeyEvent* evento) override;
    void nextCheckState() override;

private:
    void MostrarCampo() override;

    QString marcado_ = QStringLiteral("True");
    QString desmarcado_ = QStringLiteral("False");
};
