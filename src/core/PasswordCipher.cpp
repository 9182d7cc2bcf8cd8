/*
 * Converts passwords to and from their stored text. Encipher takes the text as UTF-16LE bytes,
 * runs AES-192 in CFB-8 mode through OpenSSL's EVP interface and Base64-encodes the result;
 * Decipher reverses these steps with its own lenient Base64 reader. For each RunCfb8 call,
 * TCipherKey derives the key and IV afresh and wipes them on destruction, and plaintext buffers
 * are cleansed once used. CFB-8 needs no padding, so the number of cipher bytes equals the UTF-16
 * byte count.
 */
#include "core/PasswordCipher.h"

#include <QtDebug>

#include <array>
#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

// 24 bytes is the AES-192 key length.
constexpr int KeySize = 24;
constexpr int BlockSize = 16;
// The SHA-1 of this phrase is the key, so changing it makes every stored password decipher
// wrongly.
const char16_t Passphrase[] = u"MarbleHarvester";

// Writes the low byte, then the high byte, of each UTF-16 unit: 'A' (0x41) gives 41 00, and a
// surrogate pair gives two units.
QByteArray ToUtf16Le(const QString &AText)
{
    QByteArray bytes;
    bytes.reserve(AText.size() * 2);
    for (const QChar c : AText) {
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
    }
    return bytes;
}

QString FromUtf16Le(const QByteArray &ABytes)
{
    QString text;
    text.reserve(ABytes.size() / 2);
    // An odd trailing byte is dropped by the i + 1 bound.
    for (qsizetype i = 0; i + 1 < ABytes.size(); i += 2) {
        const auto lo = static_cast<quint8>(ABytes.at(i));
        const auto hi = static_cast<quint8>(ABytes.at(i + 1));
        text.append(QChar(static_cast<char16_t>(lo | (hi << 8))));
    }
    return text;
}

struct TCtxDeleter
{
    void operator()(EVP_CIPHER_CTX *ACtx) const { EVP_CIPHER_CTX_free(ACtx); }
};
using TCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, TCtxDeleter>;

// Key and IV of one cipher run; wiped when the run ends.
class TCipherKey
{
public:
    // The IV is the AES-192-ECB encryption of a zero block under the key. Padding is off so that
    // exactly one block comes out. Any failed step leaves FValid false.
    TCipherKey()
    {
        FKey.fill(0);
        FIv.fill(0);
        const QByteArray phrase = ToUtf16Le(QString::fromUtf16(Passphrase));
        unsigned int digestLen = 0;
        // SHA-1 gives 20 bytes; the remaining 4 key bytes stay zero.
        FValid = EVP_Digest(phrase.constData(), size_t(phrase.size()), FKey.data(), &digestLen,
                            EVP_sha1(), nullptr) == 1;
        if (!FValid)
            return;
        TCtxPtr ctx(EVP_CIPHER_CTX_new());
        const std::array<unsigned char, BlockSize> zero{};
        int outLen = 0;
        FValid =
            ctx &&
            EVP_EncryptInit_ex(ctx.get(), EVP_aes_192_ecb(), nullptr, FKey.data(), nullptr) == 1 &&
            EVP_CIPHER_CTX_set_padding(ctx.get(), 0) == 1 &&
            EVP_EncryptUpdate(ctx.get(), FIv.data(), &outLen, zero.data(), BlockSize) == 1 &&
            outLen == BlockSize;
    }
    // Wipes the key and IV so they do not stay in released memory.
    ~TCipherKey()
    {
        OPENSSL_cleanse(FKey.data(), FKey.size());
        OPENSSL_cleanse(FIv.data(), FIv.size());
    }
    TCipherKey(const TCipherKey &) = delete;
    TCipherKey &operator=(const TCipherKey &) = delete;

    bool Valid() const { return FValid; }
    const unsigned char *Key() const { return FKey.data(); }
    const unsigned char *Iv() const { return FIv.data(); }

private:
    std::array<unsigned char, KeySize> FKey;
    std::array<unsigned char, BlockSize> FIv;
    bool FValid = false;
};

// CFB-8 has no padding: the output is exactly as long as the input.
QByteArray RunCfb8(const QByteArray &AInput, bool AEncrypt)
{
    // Empty input gives empty output in both directions, so Encipher("") yields "".
    if (AInput.isEmpty())
        return {};
    const TCipherKey key;
    TCtxPtr ctx(EVP_CIPHER_CTX_new());
    QByteArray output(AInput.size(), Qt::Uninitialized);
    int outLen = 0;
    int finalLen = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(AInput.constData());
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    // The chain stops at the first failing step. CFB-8 finishes with nothing left over, and the
    // length check confirms that every input byte produced one output byte.
    const bool ok = key.Valid() && ctx &&
                    EVP_CipherInit_ex(ctx.get(), EVP_aes_192_cfb8(), nullptr, key.Key(), key.Iv(),
                                      AEncrypt ? 1 : 0) == 1 &&
                    EVP_CipherUpdate(ctx.get(), out, &outLen, in, int(AInput.size())) == 1 &&
                    EVP_CipherFinal_ex(ctx.get(), out + outLen, &finalLen) == 1 &&
                    outLen + finalLen == AInput.size();
    // On failure the partly filled buffer is wiped and the empty array is returned, which Decipher
    // turns into an empty password.
    if (!ok) {
        qWarning("TPasswordCipher: the cipher library failed");
        OPENSSL_cleanse(output.data(), size_t(output.size()));
        return {};
    }
    return output;
}

// Characters outside the alphabet, "=" among them, count as 0; this is how padding contributes
// zero bits.
int Base64Value(QChar AChar)
{
    const char16_t c = AChar.unicode();
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 26;
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 52;
    if (c == u'+')
        return 62;
    if (c == u'/')
        return 63;
    return 0;
}

} // namespace

QString TPasswordCipher::Encipher(const QString &APlain)
{
    // n characters become 2n bytes, and Base64 of those gives the length stated in the header.
    QByteArray plain = ToUtf16Le(APlain);
    const QByteArray cipher = RunCfb8(plain, true);
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    return QString::fromLatin1(cipher.toBase64());
}

QByteArray TPasswordCipher::DecodeBase64Groups(const QString &AText)
{
    QByteArray bytes;
    const QLatin1Char pad('=');
    // Only whole groups are read: six characters decode one group and ignore the last two.
    for (qsizetype i = 0; i + 4 <= AText.size(); i += 4) {
        const quint32 group = (quint32(Base64Value(AText.at(i))) << 18) |
                              (quint32(Base64Value(AText.at(i + 1))) << 12) |
                              (quint32(Base64Value(AText.at(i + 2))) << 6) |
                              quint32(Base64Value(AText.at(i + 3)));
        // Example "QQ==": the group is 16<<18 | 16<<12 = 0x410000, giving one byte 0x41. Decoding
        // stops because the third character is "=".
        bytes.append(static_cast<char>((group >> 16) & 0xFF));
        if (AText.at(i + 2) == pad)
            continue;
        bytes.append(static_cast<char>((group >> 8) & 0xFF));
        if (AText.at(i + 3) == pad)
            continue;
        bytes.append(static_cast<char>(group & 0xFF));
    }
    return bytes;
}

QString TPasswordCipher::Decipher(const QString &AStored)
{
    QByteArray cipher = DecodeBase64Groups(AStored);
    // UTF-16 needs whole pairs of bytes. CFB-8 works byte by byte, so dropping the odd last byte
    // does not disturb the bytes before it.
    if (cipher.size() % 2 != 0)
        cipher.chop(1);
    QByteArray plain = RunCfb8(cipher, false);
    const QString text = FromUtf16Le(plain);
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    return text;
}
