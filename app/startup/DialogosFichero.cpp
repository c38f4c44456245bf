/*
 * Fits Qt's file dialogs to the program's Spanish conventions in two independent ways. A
 * translator answers a fixed table of texts, matched by context and source text, and returns an
 * empty string for anything else. An application-wide event filter, installed only when the
 * default locale differs from the system one, waits for each file dialog to be shown and puts a
 * proxy in front of its file list. The proxy rewrites only the date column and the size column of
 * files, using the default locale.
 */
#include "DialogosFichero.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <cstring>

namespace {

struct Texto
{
    const char* contexto;
    const char* original;
    const char* espanol;
};

// Looked up linearly, and the first entry whose context and text both match wins; the
// disambiguation and plural count never take part.
const Texto kTextos[] = {
    {"QAbstractFileIconProvider", "Folder", "Carpeta"},
    {"QAbstractFileIconProvider", "Drive", "Unidad"},
    {"QAbstractFileIconProvider", "File", "Archivo"},
    {"QAbstractFileIconProvider", "Shortcut", "Acceso directo"},
    {"QAbstractFileIconProvider", "Unknown", "Desconocido"},
    {"QFileSystemModel",
     "<b>The name \"%1\" cannot be used.</b><p>Try using another name, with fewer characters or "
     "no punctuation marks.",
     "<b>No se puede usar el nombre \"%1\".</b><p>Pruebe con otro nombre, con menos caracteres o "
     "sin signos de puntuación."},
};

// Column numbers of QFileSystemModel, whose columns are name 0, size 1, type 2 and date modified
// 3.
enum Columna
{
    ColumnaTamano = 1,
    ColumnaFecha = 3
};

// The dialog's file list with its dates and sizes in the program's
// conventions (the default locale) instead of the system's.
class TListaFicheros : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Only the display role over a QFileSystemModel source is rewritten, and folders keep the
    // source's size text.
    QVariant data(const QModelIndex& indice, int papel) const override
    {
        const auto* ficheros = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (!ficheros || papel != Qt::DisplayRole)
            return QIdentityProxyModel::data(indice, papel);
        const QModelIndex origen = mapToSource(indice);
        if (indice.column() == ColumnaFecha)
            return QLocale().toString(ficheros->lastModified(origen), QLocale::ShortFormat);
        if (indice.column() == ColumnaTamano && !ficheros->isDir(origen))
            return QLocale().formattedDataSize(ficheros->size(origen));
        return QIdentityProxyModel::data(indice, papel);
    }
};

} // namespace

QString TTextosDialogosFichero::translate(const char* contexto, const char* texto,
                                          const char* desambiguacion, int n) const
{
    Q_UNUSED(desambiguacion);
    Q_UNUSED(n);
    if (!contexto || !texto)
        return {};
    for (const Texto& t : kTextos) {
        if (std::strcmp(contexto, t.contexto) == 0 && std::strcmp(texto, t.original) == 0)
            return QString::fromUtf8(t.espanol);
    }
    // An empty result counts as untranslated, so Qt keeps asking the other installed translators.
    return {};
}

void TFechasDialogosFichero::Instalar(QApplication& aplicacion)
{
    // Equal locale names mean the dialogs already show the program's conventions, so no filter is
    // installed.
    if (QLocale().name() == QLocale::system().name())
        return;
    aplicacion.installEventFilter(new TFechasDialogosFichero(&aplicacion));
}

bool TFechasDialogosFichero::eventFilter(QObject* objeto, QEvent* evento)
{
    if (evento->type() != QEvent::Show)
        return false;
    auto* dialogo = qobject_cast<QFileDialog*>(objeto);
    // A dialog of the platform's own has no list of Qt's to rewrite.
    if (!dialogo || dialogo->proxyModel() || !dialogo->findChild<QFileSystemModel*>())
        return false;
    // The proxy check keeps a dialog that is shown again from getting a second proxy; the dialog
    // owns the new one.
    dialogo->setProxyModel(new TListaFicheros(dialogo));
    return false;
}
