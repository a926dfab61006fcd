/*
 * Presents nested variant maps as a one-column Qt item model. buildNode turns each value into a
 * node held by its parent and collects the keys that become role names; data maps a role back to
 * its key and looks that up in the node's map. Model indexes carry raw node pointers, so the tree
 * is changed inside a model reset, which makes views drop the indexes they hold. The root node is
 * internal and stands for the invalid index.
 */
#include <Core/TreeModel.h>

#include <algorithm>

namespace
{
const QString idKey = QStringLiteral("id");
const QString childrenKey = QStringLiteral("children");
} // namespace

TreeModel::TreeModel(QObject* parent) : QAbstractItemModel(parent), m_root(std::make_shared<TreeNode>()) {}

TreeModel::~TreeModel() = default;

// Links the node to its parent before descending, so the recursion attaches the whole subtree and
// only the root's caller needs the result. The keys "id" and "children" shape the tree and are
// kept out of names.
std::shared_ptr<TreeNode> TreeModel::buildNode(const QVariant& value, TreeNode* parent, NameSet& names)
{
    auto node = std::make_shared<TreeNode>();
    node->data = value;
    node->parent = parent;
    if (parent)
        parent->children.append(node);
    if (value.canConvert<QVariantMap>())
    {
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        {
            if (it.key() == idKey)
            {
                node->id = it.value().toString();
            }
            else if (it.key() == childrenKey)
            {
                const QVariantList children = it.value().toList();
                for (const QVariant& child : children)
                    buildNode(child, node.get(), names);
            }
            else
            {
                names.insert(it.key());
            }
        }
    }
    return node;
}

// Depth-first search below start, which is not itself a candidate. With duplicate ids the first
// hit wins, and a child's subtree is searched before its next sibling.
TreeNode* TreeModel::findIn(const TreeNode& start, const QString& id)
{
    for (const auto& child : start.children)
    {
        if (child->id == id)
            return child.get();
        if (TreeNode* hit = findIn(*child, id))
            return hit;
    }
    return nullptr;
}

TreeNode* TreeModel::nodeOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : m_root.get();
}

int TreeModel::rowOf(const TreeNode& node)
{
    if (!node.parent)
        return 0;
    const auto& siblings = node.parent->children;
    const auto it =
        std::find_if(siblings.cbegin(), siblings.cend(),
                     [&node](const std::shared_ptr<TreeNode>& sibling) { return sibling.get() == &node; });
    return it == siblings.cend() ? 0 : static_cast<int>(it - siblings.cbegin());
}

void TreeModel::setTreeData(const QVariantList& data)
{
    beginResetModel();
    m_data = data;
    NameSet names;
    // Wrapped as the children of an artificial map, so that the top-level entries go through the
    // same recursion as the others.
    m_root = buildNode(QVariantMap{{childrenKey, data}}, nullptr, names);
    int role = 0;
    for (const QString& name : names)
        m_roleNames[role++] = name.toUtf8();
    endResetModel();
}

void TreeModel::addNode(QVariantMap data, QString parentId)
{
    beginResetModel();
    TreeNode* parent = m_root.get();
    // Nodes without an id carry an empty one, so an empty parentId must not be searched for. It
    // means the top level, as does an id that is not found.
    if (!parentId.isEmpty())
    {
        if (TreeNode* found = findIn(*m_root, parentId))
            parent = found;
    }
    NameSet names;
    buildNode(data, parent, names);
    for (const QString& name : names)
    {
        // Roles are numbered from 0 without gaps, so the size is the next free number: with 0 to 2
        // in use, a new name gets 3.
        const QByteArray utf8 = name.toUtf8();
        if (std::find(m_roleNames.cbegin(), m_roleNames.cend(), utf8) == m_roleNames.cend())
            m_roleNames.insert(m_roleNames.size(), utf8);
    }
    endResetModel();
}

void TreeModel::removeNode(QString id)
{
    TreeNode* node = findIn(*m_root, id);
    if (!node)
        return;
    beginResetModel();
    // The parent is set, since findIn does not return the root. The removal drops the tree's hold
    // on the node, so the pointer must not be used afterwards.
    auto& siblings = node->parent->children;
    siblings.remove(rowOf(*node));
    endResetModel();
}

QModelIndex TreeModel::findNode(QString id) const
{
    TreeNode* node = findIn(*m_root, id);
    if (!node)
        return {};
    return createIndex(rowOf(*node), 0, node);
}

int TreeModel::getNumberOfChildren(QString id) const
{
    const TreeNode* node = findIn(*m_root, id);
    return node ? node->children.size() : 0;
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const TreeNode* node = nodeOf(parent);
    if (column != 0 || row < 0 || row >= node->children.size())
        return {};
    return createIndex(row, 0, node->children.at(row).get());
}

QModelIndex TreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return {};
    TreeNode* parentNode = nodeOf(child)->parent;
    // Top-level nodes report no parent, which keeps the root hidden from views.
    if (!parentNode || parentNode == m_root.get())
        return {};
    return createIndex(rowOf(*parentNode), 0, parentNode);
}

int TreeModel::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    return nodeOf(parent)->children.size();
}

int TreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const auto name = m_roleNames.constFind(role);
    if (name == m_roleNames.cend())
        return {};
    // Nodes need not share the same keys; a missing one gives an invalid QVariant.
    return nodeOf(index)->data.toMap().value(QString::fromUtf8(name.value()));
}

QHash<int, QByteArray> TreeModel::roleNames() const
{
    return m_roleNames;
}
