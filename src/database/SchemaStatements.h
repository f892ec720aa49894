/*
 * Declares functions without parameters that each hand back SQL text as a QString; none takes a
 * connection, so running the text is left to the caller.
 */
#pragma once

#include <QString>

// CREATE TABLE statements, one function per table, named after the table.
namespace SchemaStatements {
// SlicedDelete removes rows of order_waybill by seq_id, so a column of that name has to stay in
// the table for those deletes to prepare.
QString order_waybill();
QString order_waybill_route();
QString user_address();
QString order_import_template();
QString order_print_template();
QString cards_settings();
QString order_default_settings();
QString order_display_settings();
QString logistics_monitor();
QString ti_hsr_authorization();
QString ti_hsr_deadline();
QString order_waybill_change_recode();
QString tb_statistical();
QString tb_statistical_export_order();
QString tb_job_print_counts();
QString tb_weight_data_review();
QString tb_id_picture_upload();
QString wb_region();
QString express_business_table();
QString sys_settings_table();
QString sys_version_table();
QString print_history_table();
QString print_check_table();
QString user_info_table();
QString tb_pw_l2_flag();
QString tb_warm_zone();
QString tb_logs();
QString tb_import_records();
QString tb_weight_bussiness();
QString tb_weight_volume();
QString tb_cloud_print_template();
} // namespace SchemaStatements
