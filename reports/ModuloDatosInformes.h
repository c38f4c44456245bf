#pragma once

#include <QObject>

// The report data module: the report designer and printer dialogs for listings
// and printed forms and the selection values of a print. Created third at start.
class TDatosInformes : public QObject
{
    Q_OBJECT

public:
    explicit TDatosInformes(QObject* parent = nullptr);
    ~TDatosInformes() override;
};

TDatosInformes& DatosInformes();
