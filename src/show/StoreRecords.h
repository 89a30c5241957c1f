// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ShowRecords.h"

namespace store {
class DataSource;
}

namespace show {

// The show's view of one of its data sources. Every failing store call is
// simply skipped, as the show runs on past any failing step.
class StoreRecords final : public Records
{
public:
    explicit StoreRecords(store::DataSource &source)
        : m_source(source)
    { }

    void moveFirst() override;
    void moveLast() override;
    void moveNext() override;
    void move(int n) override;
    bool bof() const override;
    bool eof() const override;
    int recordCount() const override;
    bool findFirst(const QString &criterion) override;
    void refresh() override;
    bool isOpen() const override;
    QVariant field(const QString &name) const override;
    QByteArray blob(const QString &name) const override;
    std::vector<qint64> ids() override;
    bool lastReadFailed() const override { return m_readFailed; }

private:
    store::DataSource &m_source;
    mutable bool m_readFailed = false;
};

} // namespace show
