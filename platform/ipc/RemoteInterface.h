#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane {

// The shape of a remote protocol as a service link checks what crosses it: the operations in
// declaration order, the classes each position admits, and the positions whose value travels as a
// proxy of another interface (calls on it reach the side that passed it). A position is an argument of
// an operation or an argument of its reply. Payload classes are named by their registered names; the
// plain values of the wire have the built-in names below.
class RemoteInterface {
public:
    using ClassSet = std::set<std::string, std::less<>>;

    static constexpr std::string_view arrayClass = "array";
    static constexpr std::string_view stringClass = "string";
    static constexpr std::string_view numberClass = "number";
    // The member of a coded object that names its registered class.
    static constexpr std::string_view classKey = "$class";

    // The class a wire value is of: a string, a number, an array, or the object of the class its
    // classKey names; none for null, Booleans and objects without a class name.
    static std::optional<std::string> wireClass(const nlohmann::json&);

    struct Position {
        std::string selector;
        std::size_t argument = 0;
        bool ofReply = false;

        auto operator<=>(const Position&) const = default;
    };

    RemoteInterface(std::string protocolName, std::vector<std::string> selectors);

    const std::string& protocolName() const { return m_protocolName; }
    const std::vector<std::string>& selectors() const { return m_selectors; }
    bool hasSelector(std::string_view) const;

    // Both throw std::invalid_argument for a selector the protocol does not declare.
    void setClasses(const Position&, ClassSet);
    void setInterface(const Position&, RemoteInterface);

    // The classes set for the position; a position left alone holds a plain string.
    const ClassSet& classes(const Position&) const;
    bool admits(const Position&, std::string_view className) const;
    // The interface of a position whose value is a proxy; nullptr for every other position.
    const RemoteInterface* interface(const Position&) const;

private:
    void requireSelector(const Position&) const;

    std::string m_protocolName;
    std::vector<std::string> m_selectors;
    std::map<Position, ClassSet> m_classes;
    std::map<Position, std::shared_ptr<const RemoteInterface>> m_interfaces;
};

}
