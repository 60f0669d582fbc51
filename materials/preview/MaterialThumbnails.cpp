/*
 * Works off requests for material pictures one at a time on the UI thread's event loop. A request
 * is answered from the finished pictures or queued; next gives the front one to a single reused
 * preview widget, and the timer-driven poll takes its picture after enough passes, then calls next
 * again. The name identifies a request, while the fingerprint tells whether its material has
 * changed.
 */
#include "MaterialThumbnails.h"

#include "_MEPreview.h"

#include "kyobjects/CKyMaterialFile.h"

#include <QCryptographicHash>
#include <QPainter>

namespace {

// What a material renders like, in a few bytes: the digest of its file text.
QByteArray fingerprintOf(const CKyMaterial& material) {
    const std::string text = CKyMaterialFile::ToXml(material);
    return QCryptographicHash::hash(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())),
                                    QCryptographicHash::Sha1);
}

}  // namespace

MaterialThumbnails::MaterialThumbnails(QObject* parent) : QObject(parent) {
    m_poll.setInterval(40);
    connect(&m_poll, &QTimer::timeout, this, &MaterialThumbnails::poll);
}

MaterialThumbnails::~MaterialThumbnails() {
    m_poll.stop();
    if (m_preview) m_preview->Stop();
}

QImage MaterialThumbnails::thumbnail(const QString& name, const CKyMaterial& material) {
    const QByteArray fingerprint = fingerprintOf(material);
    if (const auto it = m_done.constFind(name); it != m_done.constEnd() && it->fingerprint == fingerprint)
        return it->picture;
    // Already being rendered: ready will deliver it, so nothing is queued.
    if (m_rendering && m_current.name == name && m_current.fingerprint == fingerprint) return {};
    std::erase_if(m_queue, [&](const Request& r) { return r.name == name; });
    m_queue.push_back({name, fingerprint, material});
    // Several requests made in a row may each post a call; the extra ones return at the first
    // check in next.
    if (!m_rendering) QTimer::singleShot(0, this, &MaterialThumbnails::next);
    return {};
}

void MaterialThumbnails::next() {
    if (m_rendering || m_queue.empty()) return;
    if (!m_preview) {
        m_preview = std::make_unique<_MEPreview>();
        m_preview->setAttribute(Qt::WA_DontShowOnScreen);
        m_preview->resize(192, 192);
    }
    m_current = std::move(m_queue.front());
    m_queue.pop_front();
    m_rendering = true;
    // Baseline for poll, as the preview is reused: with 7 images received so far, it waits for 10.
    m_imagesAtStart = m_preview->ImagesReceived();
    m_preview->Start(m_current.material);
    m_poll.start();
}

void MaterialThumbnails::poll() {
    if (!m_rendering || m_preview->ImagesReceived() < m_imagesAtStart + kPasses) return;
    m_poll.stop();
    m_preview->GetThumbnail();
    QImage picture;
    if (m_preview->m_pThumbnail && m_preview->m_ThumbnailLength > 0 &&
        picture.loadFromData(m_preview->m_pThumbnail.get(), m_preview->m_ThumbnailLength, "JPEG")) {
        QImage square(50, 50, QImage::Format_RGB32);
        QPainter painter(&square);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, 50, 50), picture);
        painter.end();
        picture = square;
    }
    // Cleared before the signal, so a slot may ask for further thumbnails and get them queued and
    // started.
    m_rendering = false;
    // A failed picture is neither kept nor announced; asking for it again queues a new render.
    if (!picture.isNull()) {
        m_done.insert(m_current.name, {m_current.fingerprint, picture});
        emit ready(m_current.name, picture);
    }
    next();
}
