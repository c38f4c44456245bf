/*
 * Shows a shell folder tree for picking a folder, and mirrors the current tree path into a
 * read-only edit. Both buttons and Esc close the dialog with accept, so the caller has to judge
 * the selection by the path and not by the dialog result.
 */
#include "SeleccionarDirectorio.h"

#include "messages/Guardia.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <ShellTree.h>
#include <screen/ScreenFit.h>

TFormSeleccionarDirectorio::TFormSeleccionarDirectorio(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormSeleccionarDirectorio"));
    setWindowTitle(QStringLiteral("Seleccionar Directorio"));
    CrearControles();
}

TFormSeleccionarDirectorio::~TFormSeleccionarDirectorio() = default;

void TFormSeleccionarDirectorio::CrearControles()
{
    auto* raiz = new QVBoxLayout(this);
    LabelTitulo = new QLabel(
        QStringLiteral("Seleccione carpeta donde guardar Exportación de Listados"), this);
    raiz->addWidget(LabelTitulo);
    Direccion = new TShellTree(this);
    Direccion->setObjectName(QStringLiteral("Direccion"));
    // The tree is rooted at the desktop PIDL, lists folders only, and has icons, tooltips and the
    // system context menu.
    Direccion->SetRootUsePIDL(true);
    Direccion->SetRootPIDL(PIDL_DESKTOP);
    Direccion->SetOptions(TF_FOLDERS);
    Direccion->SetShowIcons(true);
    Direccion->SetToolTips(true);
    Direccion->PopupMenuMode = pmm_System;
    Direccion->UpdAutoThread = true;
    Direccion->SetFileMaskUse(false);
    // The archive's folders are picked here, never renamed or trashed: their
    // documents' records name them.
    Direccion->SetReadOnly(true);
    raiz->addWidget(Direccion, 1);
    raiz->addWidget(new QLabel(QStringLiteral("Directorio Seleccionado"), this));
    EditDirectorio = new QLineEdit(this);
    EditDirectorio->setReadOnly(true);
    raiz->addWidget(EditDirectorio);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    BotonAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    // With "&Aceptar" as the default button, Enter anywhere in the dialog accepts.
    BotonAceptar->setDefault(true);
    BotonSalir = new QPushButton(QStringLiteral("&Salir"), this);
    botones->addWidget(BotonAceptar);
    botones->addWidget(BotonSalir);
    raiz->addLayout(botones);
    screen::resizeToFit(*this, {420, 520});

    // Every change of the current tree item copies the tree's path into the edit, so the edit
    // always shows the latest selection.
    ConectarProtegido(Direccion, &QTreeWidget::currentItemChanged, this,
                      [this] { DireccionClick(); });
    connect(BotonAceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(BotonSalir, &QPushButton::clicked, this, &QDialog::accept);
}

// Esc leaves as "&Salir" does: with OK, the caller taking the folder shown.
void TFormSeleccionarDirectorio::keyPressEvent(QKeyEvent* evento)
{
    // Only Esc with no modifier is turned into accept. Every other key gets QDialog's usual
    // handling.
    if (evento->key() == Qt::Key_Escape && evento->modifiers() == Qt::NoModifier) {
        accept();
        return;
    }
    QDialog::keyPressEvent(evento);
}

void TFormSeleccionarDirectorio::DireccionClick()
{
    EditDirectorio->setText(Direccion->Path());
}
