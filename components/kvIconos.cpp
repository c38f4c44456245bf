/*
 * Builds QIcons whose style picture is fetched only when it is first needed. TIconoDiferido
 * forwards every drawing, sizing and naming request to Icono(), which asks the style once and
 * caches the answer in icono_, with leido_ recording that it was read. A clone carries over that
 * cache and the origin widget.
 */
#include "kvIconos.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QWidget>

namespace {

class TIconoDiferido final : public QIconEngine
{
public:
    TIconoDiferido(QStyle::StandardPixmap figura, const QWidget* origen)
        : figura_(figura), origen_(origen), conOrigen_(origen != nullptr)
    {
    }

    void paint(QPainter* pintor, const QRect& zona, QIcon::Mode modo, QIcon::State estado) override
    {
        Icono().paint(pintor, zona, Qt::AlignCenter, modo, estado);
    }
    QSize actualSize(const QSize& tamano, QIcon::Mode modo, QIcon::State estado) override
    {
        return Icono().actualSize(tamano, modo, estado);
    }
    QPixmap pixmap(const QSize& tamano, QIcon::Mode modo, QIcon::State estado) override
    {
        return Icono().pixmap(tamano, modo, estado);
    }
    QPixmap scaledPixmap(const QSize& tamano, QIcon::Mode modo, QIcon::State estado,
                         qreal escala) override
    {
        // Qt passes the device-pixel scale here, and the icon's pixmap overload that takes a scale
        // does the work.
        return Icono().pixmap(tamano, escala, modo, estado);
    }
    QList<QSize> availableSizes(QIcon::Mode modo, QIcon::State estado) override
    {
        return Icono().availableSizes(modo, estado);
    }
    QString iconName() override { return Icono().name(); }
    bool isNull() override { return Icono().isNull(); }
    QString key() const override { return QStringLiteral("TIconoDiferido"); }
    QIconEngine* clone() const override
    {
        // A clone shares whatever was already read, so copies of a drawn icon do not ask the style
        // again; a clone made before the first read does its own read.
        auto* copia = new TIconoDiferido(figura_, origen_);
        copia->conOrigen_ = conOrigen_;
        copia->icono_ = icono_;
        copia->leido_ = leido_;
        return copia;
    }

private:
    const QIcon& Icono()
    {
        if (!leido_) {
            // A widget gone since: the application's style draws it.
            const QStyle* estilo = conOrigen_ && origen_ ? origen_->style() : QApplication::style();
            // With no style the icon stays empty, but leido_ is still set, so the style is not
            // asked again.
            if (estilo)
                icono_ = estilo->standardIcon(figura_, nullptr, origen_);
            leido_ = true;
        }
        return icono_;
    }

    QStyle::StandardPixmap figura_;
    QPointer<const QWidget> origen_;
    bool conOrigen_ = false;
    bool leido_ = false;
    QIcon icono_;
};

} // namespace

QIcon IconoEstandar(QStyle::StandardPixmap figura, const QWidget* origen)
{
    // The QIcon takes ownership of the engine.
    return QIcon(new TIconoDiferido(figura, origen));
}
