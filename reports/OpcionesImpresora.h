#pragma once

#include <QDialog>

class QComboBox;
class QSpinBox;

// The printer setup of a print: one of the installed printers and the copies.
class TFormOpcionesImpresora : public QDialog
{
    Q_OBJECT

public:
    explicit TFormOpcionesImpresora(QWidget* parent = nullptr);

    // The index among the installed printers; -1 when there is none.
    int IndiceImpresora() const;
    void setIndiceImpresora(int indice);
    int Copias() const;
    void setCopias(int copias);

    QComboBox* ComboImpresoras = nullptr;
    QSpinBox* EditCopias = nullptr;
};
