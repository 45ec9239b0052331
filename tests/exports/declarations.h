/* Declarations as the public headers write them, for the export map's generator. A line that
 * only mentions ECTALLY_API, such as this one, marks nothing. */
#define ECTALLY_API __attribute__((visibility("default")))

ECTALLY_API char* zeta(int32_t seed_input);
ECTALLY_API const char* alpha_text(void);

ECTALLY_NODISCARD
ECTALLY_API ectally_status beta_split(const char* params, char** public_line, char** secret_line,
                                      int32_t option_count, ectally_error* error);

char* not_exported(const char* params);
