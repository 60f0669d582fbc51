// Thumbnails of materials that have none, rendered one after another in the background by a
// hidden material preview: a few passes each, then the picture the editors would store. Each
// finished picture is announced with the name it was asked for and kept, so that a material
// listed again unchanged shows it at once. UI thread only; the render runs on the renderer's
// threads and the queue advances from a timer of the UI thread's event loop.
#pragma once

#include "kyobjects/CKyMaterial.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QTimer>

#include <deque>
#include <memory>

class _MEPreview;

class MaterialThumbnails : public QObject {
    Q_OBJECT
public:
    explicit MaterialThumbnails(QObject* parent = nullptr);
    ~MaterialThumbnails() override;

    // The picture of `material` under `name` when it has been rendered from the same material;
    // otherwise null, and the material is queued for rendering (a request queued earlier under
    // the name is replaced).
    QImage thumbnail(const QString& name, const CKyMaterial& material);

    // Passes rendered before a thumbnail is taken.
    static constexpr int kPasses = 3;

signals:
    // The thumbnail of the material last asked for under `name`, 50 x 50.
    void ready(const QString& name, const QImage& picture);

private:
    struct Request {
        QString name;
        QByteArray fingerprint;
        CKyMaterial material;
    };
    void next();
    void poll();

    std::unique_ptr<_MEPreview> m_preview;
    std::deque<Request> m_queue;
    bool m_rendering = false;
    Request m_current;
    int m_imagesAtStart = 0;
    QTimer m_poll;
    struct Done {
        QByteArray fingerprint;
        QImage picture;
    };
    QHash<QString, Done> m_done;
};
