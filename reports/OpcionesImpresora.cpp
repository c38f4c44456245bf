/*
 * Builds the printer-options dialog: a combo of the installed printers, read once here, and a
 * copies spin box. The getters and setters read and write these two controls directly.
 */
#include "OpcionesImpresora.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <messages/Impresoras.h>

TFormOpcionesImpresora::TFormOpcionesImpresora(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormOpcionesImpresora"));
    setWindowTitle(QStringLiteral("Opciones de impresión"));
    auto* forma = new QFormLayout(this);
    ComboImpresoras = new QComboBox(this);
    ComboImpresoras->setObjectName(QStringLiteral("ComboImpresoras"));
    ComboImpresoras->addItems(ImpresorasInstaladas());
    ComboImpresoras->setMinimumContentsLength(30);
    EditCopias = new QSpinBox(this);
    EditCopias->setObjectName(QStringLiteral("EditCopias"));
    EditCopias->setRange(1, 999);
    forma->addRow(QStringLiteral("Impresora:"), ComboImpresoras);
    forma->addRow(QStringLiteral("Nº Copias"), EditCopias);
    auto* botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    botones->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Aceptar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("&Cancelar"));
    // With no printer installed, only Cancel works, so an accepted dialog always has a printer
    // selected.
    botones->button(QDialogButtonBox::Ok)->setEnabled(ComboImpresoras->count() > 0);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    forma->addRow(botones);
}

int TFormOpcionesImpresora::IndiceImpresora() const
{
    // An empty combo gives -1.
    return ComboImpresoras->currentIndex();
}

void TFormOpcionesImpresora::setIndiceImpresora(int indice)
{
    // An index outside the list, for example -1 or one saved when more printers were installed, is
    // ignored and the current choice stays.
    if (indice >= 0 && indice < ComboImpresoras->count())
        ComboImpresoras->setCurrentIndex(indice);
}

int TFormOpcionesImpresora::Copias() const
{
    return EditCopias->value();
}

void TFormOpcionesImpresora::setCopias(int copias)
{
    // QSpinBox clamps the value, so 0 becomes 1 and 5000 becomes 999.
    EditCopias->setValue(copias);
}
