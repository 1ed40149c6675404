/*
 * An empty QObject subclass; Q_OBJECT gives its metaObject its own class name.
 */
#pragma once
#include <QObject>

class FirstPage : public QObject {
    Q_OBJECT
};
