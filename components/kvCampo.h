#pragma once

#include <QString>

namespace db {
class Field;
}

// The companion a dataset keeps for each of its fields.
class TkvCampo
{
public:
    explicit TkvCampo(db::Field* campo) : Campo(campo) {}

    db::Field* Campo = nullptr;
    int Nivel = 4;
    QString Texto = QStringLiteral("*");
};
